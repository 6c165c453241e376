// The one exception type of the assessment library.
#pragma once

#include <stdexcept>

namespace basetrim::assess {

// A record, spectrum or parameter the assessment cannot work with; what()
// says which and why, in words fit for the user.
class assess_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace basetrim::assess
