// MATLAB .mat files (version 5 and 7.3) through libmatio. A channel is a
// real numeric vector variable, or such a field of a 1x1 structure
// ("run.accel"); its time is a vector t, time or Time of its length, else
// the sample rate given, else a scalar fs, Fs or sample_rate; its unit a
// char variable "<name>_unit", else "units".
#include <matio.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>

#include "input/channel_readers.h"

namespace basetrim::channel_readers {

namespace {

// Both lists are matched exactly and case-sensitively, and their order is the order of search.
constexpr std::array<const char*, 3> time_names = {"t", "time", "Time"};
constexpr std::array<const char*, 3> rate_names = {"fs", "Fs", "sample_rate"};

// Discards the library's log messages.
void quiet_log(int, char*) {}

// The deleters close the file and free variables on every path, including a failure part way
// through reading.
struct mat_closer {
    void operator()(mat_t* m) const { Mat_Close(m); }
};
struct var_freer {
    void operator()(matvar_t* v) const { Mat_VarFree(v); }
};
using mat_file = std::unique_ptr<mat_t, mat_closer>;
using mat_var = std::unique_ptr<matvar_t, var_freer>;

mat_file open_mat(const std::string& path) {
    // The static local runs the set-up once, the first time a file is opened.
    static const bool quiet = [] {
        // The library's own messages would go to standard error; the
        // errors are reported by the record_error messages instead.
        Mat_LogInitFunc("basetrim", quiet_log);
        return true;
    }();
    (void)quiet;
    {
        // Opening the file first tells one that cannot be read, reported with its system error,
        // apart from one the library refuses.
        std::ifstream probe(path, std::ios::binary);
        if (!probe) fail(path, std::string("cannot be read (") + std::strerror(errno) + ")");
    }
    mat_file m(Mat_Open(path.c_str(), MAT_ACC_RDONLY));
    if (!m) fail(path, "is not a MATLAB .mat file this reader can open (version 5 or 7.3)");
    return m;
}

bool numeric(const matvar_t* v) {
    // In matio's class order, DOUBLE to UINT64 covers double, single and the integer classes;
    // complex and logical arrays are left out.
    return v->class_type >= MAT_C_DOUBLE && v->class_type <= MAT_C_UINT64 && !v->isComplex && !v->isLogical;
}

// Elements of a numeric vector (or scalar); 0 for anything else.
size_t vector_length(const matvar_t* v) {
    // A 2-D array with one dimension 1: 1xN and Nx1 give N, 1x1 gives 1. A 0x1 array, a matrix and
    // any other rank give 0.
    if (!numeric(v) || v->rank != 2 || v->dims == nullptr) return 0;
    if (v->dims[0] != 1 && v->dims[1] != 1) return 0;
    return v->dims[0] * v->dims[1];
}

std::string shape_of(const matvar_t* v) {
    std::string s;
    for (int r = 0; r < v->rank && v->dims; ++r) {
        if (r) s += 'x';
        s += std::to_string(v->dims[r]);
    }
    return s;
}

// The data of a read numeric variable as doubles.
std::vector<double> doubles_of(const matvar_t* v, const std::string& where) {
    // The conversion goes by data_type, the type the values are stored as, which may differ from
    // the class. 64-bit integers beyond 2^53 are rounded to the nearest double. A non-vector gives
    // an empty result.
    const size_t n = vector_length(v);
    if (v->data == nullptr && n > 0) fail(where, "its data cannot be read");
    std::vector<double> out(n);
    for (size_t i = 0; i < n; ++i) {
        switch (v->data_type) {
            case MAT_T_DOUBLE: out[i] = static_cast<const double*>(v->data)[i]; break;
            case MAT_T_SINGLE: out[i] = static_cast<const float*>(v->data)[i]; break;
            case MAT_T_INT8: out[i] = static_cast<const int8_t*>(v->data)[i]; break;
            case MAT_T_UINT8: out[i] = static_cast<const uint8_t*>(v->data)[i]; break;
            case MAT_T_INT16: out[i] = static_cast<const int16_t*>(v->data)[i]; break;
            case MAT_T_UINT16: out[i] = static_cast<const uint16_t*>(v->data)[i]; break;
            case MAT_T_INT32: out[i] = static_cast<const int32_t*>(v->data)[i]; break;
            case MAT_T_UINT32: out[i] = static_cast<const uint32_t*>(v->data)[i]; break;
            case MAT_T_INT64: out[i] = static_cast<double>(static_cast<const int64_t*>(v->data)[i]); break;
            case MAT_T_UINT64: out[i] = static_cast<double>(static_cast<const uint64_t*>(v->data)[i]); break;
            default: fail(where, "its numbers are of a type this reader does not know");
        }
    }
    return out;
}

// The text of a read char variable, as UTF-8.
std::string text_of(const matvar_t* v) {
    // Any char array is read whole: its length is the product of its dimensions. 16-bit units are
    // converted one by one to one to three UTF-8 bytes, so 0xE9 becomes 0xC3 0xA9; 8-bit text is
    // copied as it is. Other element sizes give "".
    if (v->class_type != MAT_C_CHAR || v->data == nullptr) return "";
    size_t n = 1;
    for (int r = 0; r < v->rank && v->dims; ++r) n *= v->dims[r];
    std::string out;
    if (v->data_size == 2 || v->data_type == MAT_T_UINT16 || v->data_type == MAT_T_UTF16) {
        const uint16_t* u = static_cast<const uint16_t*>(v->data);
        for (size_t i = 0; i < n; ++i) {
            const unsigned c = u[i];
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (c < 0x800) {
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                out += static_cast<char>(0xE0 | (c >> 12));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
    } else if (v->data_size == 1) {
        out.assign(static_cast<const char*>(v->data), n);
    }
    return std::string(trim(out));
}

// The channels of a file: variables and 1x1 structure fields.
struct entry {
    std::string name;    // "accel" or "run.accel"
    std::string parent;  // "" or "run"
    std::string leaf;    // "accel"
    size_t length = 0;
};

bool is_time_name(const std::string& n) {
    for (const char* t : time_names)
        if (n == t) return true;
    return false;
}

// Reads only the variables' headers, from the first variable on. A numeric vector of at least 2
// elements counts, unless it is named t, time or Time. The fields of a 1x1 structure are tested
// the same way and listed right after it. Deeper nesting is not searched.
std::vector<entry> entries_of(mat_t* m) {
    std::vector<entry> out;
    Mat_Rewind(m);
    for (;;) {
        mat_var v(Mat_VarReadNextInfo(m));
        if (!v) break;
        if (v->name == nullptr) continue;
        const std::string name = v->name;
        const size_t n = vector_length(v.get());
        if (n >= 2 && !is_time_name(name)) out.push_back(entry{name, "", name, n});
        if (v->class_type == MAT_C_STRUCT && v->rank == 2 && v->dims && v->dims[0] == 1 && v->dims[1] == 1) {
            const unsigned fields = Mat_VarGetNumberOfFields(v.get());
            char* const* names = Mat_VarGetStructFieldnames(v.get());
            for (unsigned f = 0; f < fields && names; ++f) {
                matvar_t* field = Mat_VarGetStructFieldByIndex(v.get(), f, 0);
                if (field == nullptr || names[f] == nullptr) continue;
                const size_t fn = vector_length(field);
                if (fn >= 2 && !is_time_name(names[f])) out.push_back(entry{name + "." + names[f], name, names[f], fn});
            }
        }
    }
    return out;
}

// A variable read with its data: a top-level one, or a field of a 1x1
// structure (the structure is kept alive beside it).
struct read_var {
    // owner frees the whole read variable. var is either the same variable or a field inside
    // owner, so it is valid only while owner lives.
    mat_var owner;
    matvar_t* var = nullptr;
};

// Reading a field reads its whole parent structure. var stays null when the variable is missing,
// the parent is not a structure, or the field is absent.
read_var read_named(mat_t* m, const std::string& parent, const std::string& leaf) {
    read_var r;
    if (parent.empty()) {
        r.owner.reset(Mat_VarRead(m, leaf.c_str()));
        r.var = r.owner.get();
    } else {
        r.owner.reset(Mat_VarRead(m, parent.c_str()));
        if (r.owner && r.owner->class_type == MAT_C_STRUCT)
            r.var = Mat_VarGetStructFieldByName(r.owner.get(), leaf.c_str(), 0);
    }
    return r;
}

// Whether a variable (or field) of that name exists, without reading its data.
mat_var info_of(mat_t* m, const std::string& parent, const std::string& leaf, matvar_t*& var) {
    // The returned owner keeps `var` valid; the caller must hold it as long as it uses `var`,
    // which is null when nothing of that name exists.
    mat_var owner(Mat_VarReadInfo(m, (parent.empty() ? leaf : parent).c_str()));
    var = owner.get();
    if (owner && !parent.empty())
        var = owner->class_type == MAT_C_STRUCT ? Mat_VarGetStructFieldByName(owner.get(), leaf.c_str(), 0) : nullptr;
    return owner;
}

std::string variable(const std::string& parent, const std::string& leaf) { return parent.empty() ? leaf : parent + "." + leaf; }

}  // namespace

// A channel's unit is the char variable "<leaf>_unit" in the channel's own scope (a structure
// field for "run.accel"), else a top-level char variable "units". The first candidate that is char
// ends the search, even when its text is empty or cannot be read.
std::vector<channel_info> mat_channels(const std::string& path) {
    mat_file m = open_mat(path);
    const std::vector<entry> entries = entries_of(m.get());
    std::vector<channel_info> channels;
    for (size_t k = 0; k < entries.size(); ++k) {
        std::string unit;
        for (const std::string& u : {entries[k].leaf + "_unit", std::string("units")}) {
            const std::string& parent = u == "units" ? std::string() : entries[k].parent;
            matvar_t* info = nullptr;
            mat_var owner = info_of(m.get(), parent, u, info);
            if (info == nullptr || info->class_type != MAT_C_CHAR) continue;
            read_var r = read_named(m.get(), parent, u);
            if (r.var) unit = text_of(r.var);
            break;
        }
        channels.push_back(channel_info{static_cast<int>(k + 1), entries[k].name, unit, static_cast<int64_t>(entries[k].length)});
    }
    return channels;
}

found_channel mat_channel(const std::string& path, const std::string& selector, const read_options& options) {
    const std::vector<channel_info> channels = mat_channels(path);
    // mat_channels closed its handle, so the file is opened again for reading data.
    mat_file m = open_mat(path);

    // A named variable that is no channel says why.
    bool listed = false;
    for (const channel_info& ch : channels) listed = listed || ch.name == selector;
    // A selector that names no listed channel but names a variable gets a specific reason. The
    // name is split at its first dot into structure and field. Selectors naming nothing, such as
    // an index, go on to pick_channel.
    if (!listed && !selector.empty()) {
        const size_t dot = selector.find('.');
        const std::string parent = dot == std::string::npos ? "" : selector.substr(0, dot);
        const std::string leaf = dot == std::string::npos ? selector : selector.substr(dot + 1);
        matvar_t* info = nullptr;
        mat_var owner = info_of(m.get(), parent, leaf, info);
        if (info != nullptr) {
            const std::string where = path + ", variable " + selector;
            if (!numeric(info)) fail(where, "is not a real numeric vector");
            const size_t n = vector_length(info);
            // The checks run in order: 0xN is "empty", a matrix reports its shape ("3x4 array"), a
            // scalar has too few samples, and a vector with a time name is the time.
            if (n == 0 && info->rank == 2 && info->dims && (info->dims[0] == 0 || info->dims[1] == 0)) fail(where, "is empty");
            if (n == 0) fail(where, "is a " + shape_of(info) + " array, not a vector");
            if (n == 1) fail(where, "holds 1 sample; at least 2 are needed");
            if (is_time_name(leaf)) fail(where, "is the time, not a channel");
        }
    }
    const size_t k = pick_channel(path, channels, selector);
    const std::string name = channels[k].name;
    const size_t dot = name.find('.');
    const std::string parent = dot == std::string::npos ? "" : name.substr(0, dot);
    const std::string leaf = dot == std::string::npos ? name : name.substr(dot + 1);

    found_channel c;
    c.data.file = path;
    c.data.name = name;
    c.data.unit = channels[k].unit;
    {
        read_var r = read_named(m.get(), parent, leaf);
        if (r.var == nullptr) fail(path + ", variable " + name, "cannot be read");
        c.data.value = doubles_of(r.var, path + ", variable " + name);
    }
    const size_t n = c.data.value.size();

    // The time: a vector of the channel's length, in its structure first.
    std::string time_var, mismatch;
    // The time is looked for in the channel's own structure first, then at the top level. The
    // first vector of exactly the channel's length wins. Only the first candidate of another
    // length is kept, for the error message; a non-vector reports 0 values.
    for (const std::string& scope : parent.empty() ? std::vector<std::string>{""} : std::vector<std::string>{parent, ""}) {
        for (const char* t : time_names) {
            matvar_t* info = nullptr;
            mat_var owner = info_of(m.get(), scope, t, info);
            if (info == nullptr || !time_var.empty()) continue;
            const size_t tn = vector_length(info);
            if (tn == n) {
                time_var = variable(scope, t);
                read_var r = read_named(m.get(), scope, t);
                if (r.var == nullptr) fail(path + ", variable " + time_var, "cannot be read");
                c.data.time = doubles_of(r.var, path + ", variable " + time_var);
            } else if (mismatch.empty()) {
                mismatch = "variable " + variable(scope, t) + " holds " + std::to_string(tn) + " values, not " + std::to_string(n);
            }
        }
    }
    if (time_var.empty()) {
        // A rate given in the options wins over any variable. Otherwise fs, Fs and sample_rate are
        // tried, in the structure and then at the top level. Only a numeric scalar is considered,
        // and one that is not positive and finite fails rather than being skipped.
        double rate = options.sample_rate > 0 && std::isfinite(options.sample_rate) ? options.sample_rate : 0;
        for (const std::string& scope : parent.empty() ? std::vector<std::string>{""} : std::vector<std::string>{parent, ""})
            for (const char* f : rate_names) {
                if (rate > 0) break;
                matvar_t* info = nullptr;
                mat_var owner = info_of(m.get(), scope, f, info);
                if (info == nullptr || vector_length(info) != 1) continue;
                const std::string where = path + ", variable " + variable(scope, f);
                read_var r = read_named(m.get(), scope, f);
                if (r.var == nullptr) fail(where, "cannot be read");
                const double v = doubles_of(r.var, where)[0];
                if (!(v > 0) || !std::isfinite(v)) {
                    char shown[40];
                    std::snprintf(shown, sizeof shown, "%g", v);
                    fail(where, std::string("the sample rate ") + shown + " is not above zero");
                }
                rate = v;
            }
        if (rate == 0)
            fail(path + ", variable " + name,
                 "has no time: no vector t, time or Time of its " + std::to_string(n) + " samples" +
                     (mismatch.empty() ? "" : " (" + mismatch + ")") +
                     ", no sample rate given and no variable fs, Fs or sample_rate");
        c.data.time.resize(n);
        // Sample i is at i / rate: at 100 Hz, 0, 0.01 and 0.02 s.
        for (size_t i = 0; i < n; ++i) c.data.time[i] = static_cast<double>(i) / rate;
    }
    // Element numbers are 1-based. A time place names the time variable only when one was found;
    // otherwise it names the channel.
    c.place = [name, time_var](size_t i, bool time) {
        const std::string& var = time && !time_var.empty() ? time_var : name;
        return "variable " + var + ", element " + std::to_string(i + 1);
    };
    return c;
}

}  // namespace basetrim::channel_readers
