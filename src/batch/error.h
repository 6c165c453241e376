// A batch that cannot start: a bad option, an unusable answers template, a
// record or folder that cannot be found. The program prints the message and
// exits with status 1, having written nothing.
#pragma once

#include <stdexcept>

namespace basetrim::batch {

struct batch_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace basetrim::batch
