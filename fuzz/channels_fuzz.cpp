// The readers of LabVIEW measurement text and CSV: the fuzz bytes as either
// file, listed and read (channel 1, with a sample rate for a CSV without a
// time column). A fault is a record_error; a channel that is read passes
// the checks every channel passes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "input/channel_readers.h"

namespace {

using namespace basetrim::channel_readers;

template <typename List, typename Read>
void exercise(List list, Read read) {
    try {
        list();
    } catch (const basetrim::record_error&) {
    }
    try {
        found_channel c = read();
        if (c.data.time.size() != c.data.value.size()) std::abort();
        check_samples(c);
        if (c.data.value.size() < 2) std::abort();
        for (size_t i = 1; i < c.data.time.size(); ++i)
            if (!(c.data.time[i] > c.data.time[i - 1])) std::abort();
    } catch (const basetrim::record_error& e) {
        if (std::string_view(e.what()).substr(0, 11) != "fuzz record") std::abort();  // every message names the file
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string file = "fuzz record";
    exercise([&] { lvm_channels(file, text); }, [&] { return lvm_channel(file, text, "1"); });
    basetrim::read_options options;
    options.sample_rate = 1000;
    exercise([&] { delimited_channels(file, text, ','); },
             [&] { return delimited_channel(file, text, ',', "1", options); });
    return 0;
}
