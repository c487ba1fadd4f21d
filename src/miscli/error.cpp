#include "miscli/error.h"

#include <utility>

namespace miscli {

Error::Error(Failure failure, std::string subject, std::string reason, std::string context)
    : failure_(failure), subject_(std::move(subject)), reason_(std::move(reason)), context_(std::move(context)),
      line_(console_line(failure_, subject_, reason_, context_)) {}

std::string console_line(Failure failure, const std::string& subject, const std::string& reason,
                         const std::string& context) {
    switch (failure) {
    case Failure::message:
        return reason;
    case Failure::no_file:
        return " No file " + subject + " to read";
    case Failure::unreadable:
        return " Cannot read " + subject + (context.empty() ? "" : " (" + context + ")") + ": " + reason;
    case Failure::no_grid:
        return " No usable grid in " + subject + ": " + reason;
    case Failure::input:
        return " Input error" + (subject.empty() ? std::string() : " in " + subject) + ": " + reason;
    case Failure::capacity:
        return " More than " + reason + " in " + subject;
    case Failure::system:
        return " Cannot " + context + (subject.empty() ? "" : " " + subject) + ": " + reason;
    }
    return reason;
}

}  // namespace miscli
