// Lets a library target exist while its room has no sources of its own yet.
