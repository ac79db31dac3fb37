#pragma once

namespace tarnwick {

// Which files of a category a report selects.
enum class ReportSelection { NewFiles, AllFiles };

// How building a report's answer table ended.
enum class AnswerBuild { Built, CannotWrite, QueryFailed };

} // namespace tarnwick
