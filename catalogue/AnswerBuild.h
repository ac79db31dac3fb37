#pragma once

namespace tarnwick {

// Which files of a category a report selects.
enum class ReportSelection { NewFiles, AllFiles };

// How building a report's answer table ended. Stopped: ended early on
// request (the preview closed before the table was complete).
enum class AnswerBuild { Built, CannotWrite, QueryFailed, Stopped };

} // namespace tarnwick
