# Writes the user guide the program shows: the README up to its first
# section for developers ("## Tests"), so the two never drift apart.
# Run with -DREADME=<README.md> -DGUIDE=<user-guide.md>.
file(READ "${README}" text)
string(FIND "${text}" "\n## Tests" end)
if(end EQUAL -1)
  message(FATAL_ERROR "${README} has no \"## Tests\" section to end the user guide at")
endif()
string(SUBSTRING "${text}" 0 ${end} guide)
# The screenshots stay in the source tree: a picture the help window cannot
# find would show as a broken one.
string(REGEX REPLACE "!\\[[^]\n]*\\]\\([^)\n]*\\)\n*" "" guide "${guide}")
file(WRITE "${GUIDE}.tmp" "${guide}\n")
file(COPY_FILE "${GUIDE}.tmp" "${GUIDE}" ONLY_IF_DIFFERENT)
file(REMOVE "${GUIDE}.tmp")
