#pragma once

// The failure of a call because the office ended under it: it died, or
// crashed and stuck in its crash handler and was ended. The work it was
// doing can be done again on a new office.

#include "platform/core/AppError.h"

namespace velloran::office {

class OfficeLostError : public AppError {
public:
    using AppError::AppError;
};

} // namespace velloran::office
