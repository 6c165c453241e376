// MATLAB .mat files of both versions the library writes: the channels a
// file holds, the time from t, a sample rate or fs, units, structure
// fields, and the variables that are no channel.
#include <gtest/gtest.h>
#include <matio.h>

#include <cstdint>
#include <string>
#include <vector>

#include "channel_files.h"

namespace {

using namespace channel_test;
using basetrim::channel_info;
using basetrim::list_channels;
using basetrim::read_channel;
using basetrim::read_options;

// Writes a .mat file variable by variable.
class mat_writer {
public:
    // Creates the file of the given version with no header text, and throws if the library cannot
    // create it.
    mat_writer(const std::string& path, mat_ft version) : m_(Mat_CreateVer(path.c_str(), nullptr, version)) {
        if (!m_) throw std::runtime_error("cannot create " + path);
    }
    // The file is closed only here, so a chain on a temporary from file() is complete once its
    // statement ends, before any read.
    ~mat_writer() { Mat_Close(m_); }
    // column writes an N x 1 vector and row a 1 x N one, so both orientations are checked as
    // channels.
    mat_writer& column(const char* name, std::vector<double> v) { return put(create(name, v.size(), 1, v)); }
    mat_writer& row(const char* name, std::vector<double> v) { return put(create(name, 1, v.size(), v)); }
    mat_writer& matrix(const char* name, size_t rows, size_t cols) {
        // A matrix filled with ones, used to check that a variable with both dimensions above 1 is
        // refused.
        return put(create(name, rows, cols, std::vector<double>(rows * cols, 1.0)));
    }
    mat_writer& int16s(const char* name, std::vector<int16_t> v) {
        size_t dims[2] = {v.size(), 1};
        // An int16 column, to check that an integer vector reads as a channel of doubles.
        return put(Mat_VarCreate(name, MAT_C_INT16, MAT_T_INT16, 2, dims, v.data(), 0));
    }
    mat_writer& text(const char* name, const std::string& s) {
        size_t dims[2] = {1, s.size()};
        // A 1 x length char array of bytes, used for unit variables such as accel_unit and units.
        return put(Mat_VarCreate(name, MAT_C_CHAR, MAT_T_UINT8, 2, dims, const_cast<char*>(s.data()), 0));
    }
    // A 1x1 structure of column vectors.
    mat_writer& structure(const char* name, const std::vector<std::pair<const char*, std::vector<double>>>& fields) {
        std::vector<const char*> names;
        for (const auto& f : fields) names.push_back(f.first);
        names.push_back(nullptr);  // the list of field names ends with a null
        size_t dims[2] = {1, 1};
        // The names list passed here must end with the null pushed above.
        matvar_t* s = Mat_VarCreateStruct2(name, 2, dims, names.data());
        // Each field is an unnamed double column vector placed in the one element of the
        // structure.
        for (const auto& f : fields) Mat_VarSetStructFieldByName(s, f.first, 0, create(nullptr, f.second.size(), 1, f.second));
        return put(s);
    }

private:
    static matvar_t* create(const char* name, size_t rows, size_t cols, std::vector<double> v) {
        size_t dims[2] = {rows, cols};
        return Mat_VarCreate(name, MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, v.data(), 0);
    }
    mat_writer& put(matvar_t* v) {
        // Writes the variable uncompressed and throws if creating or writing it failed. The
        // variable is then freed and the writer returned, so calls can be chained.
        if (!v || Mat_VarWrite(m_, v, MAT_COMPRESSION_NONE) != 0) throw std::runtime_error("cannot write a variable");
        Mat_VarFree(v);
        return *this;
    }
    mat_t* m_;
};

// Runs each test for both file versions, each test with its own temporary folder and the file
// run.mat.
class mat_channels : public ::testing::TestWithParam<mat_ft> {
protected:
    basetrim_test::temp_dir dir{"mat"};
    std::string path = dir.file("run.mat");
    mat_writer file() { return mat_writer(path, GetParam()); }
    // Returns the error text of a read with the given selector and sample rate; it is empty when
    // the read succeeds.
    std::string error(const std::string& selector, double sample_rate = 0) {
        read_options o;
        o.sample_rate = sample_rate;
        return error_of([&] { read_channel(path, selector, o); });
    }
};

TEST_P(mat_channels, vectors_and_structure_fields_are_channels) {
    // t is the time, and a 1x1 fs or 2x2 grid is no channel. accel_unit gives accel its unit, and
    // the structure adds drop.accel with drop.t as its time, so 3 channels remain in file order.
    file()
        .column("t", {0, 0.5, 1})
        .column("accel", {1, 2, 3})
        .text("accel_unit", "g")
        .int16s("drive", {-4, 5, 6})
        .row("fs", {2})
        .matrix("grid", 2, 2)
        .structure("drop", {{"t", {10, 11, 12}}, {"accel", {7, 8, 9}}});
    const std::vector<channel_info> got = list_channels(path);
    ASSERT_EQ(3u, got.size());
    const channel_info want[] = {{1, "accel", "g", 3}, {2, "drive", "", 3}, {3, "drop.accel", "", 3}};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(want[k].index, got[k].index);
        EXPECT_EQ(want[k].name, got[k].name);
        EXPECT_EQ(want[k].unit, got[k].unit);
        EXPECT_EQ(want[k].samples, got[k].samples);
    }

    basetrim::channel_data d = read_channel(path, "accel");
    EXPECT_EQ((std::vector<double>{0, 0.5, 1}), d.time);
    EXPECT_EQ((std::vector<double>{1, 2, 3}), d.value);
    EXPECT_EQ("g", d.unit);
    d = read_channel(path, "2");
    EXPECT_EQ("drive", d.name);
    EXPECT_EQ((std::vector<double>{-4, 5, 6}), d.value);
    d = read_channel(path, "drop.accel");
    EXPECT_EQ((std::vector<double>{10, 11, 12}), d.time) << "the structure's own time first";
    EXPECT_EQ((std::vector<double>{7, 8, 9}), d.value);
}

TEST_P(mat_channels, time_from_the_sample_rate_given_else_from_fs) {
    // t has 2 values against a's 3, so it is not a's time and Fs = 4 gives steps of 0.25. A given
    // rate of 10 overrides Fs. Asking for g divides the m/s^2 value 2 by 9.80665, compared
    // exactly.
    file().row("a", {1, 2, 3}).row("Fs", {4}).row("t", {0, 1}).text("units", "m/s^2");
    read_options o;
    basetrim::channel_data d = read_channel(path, "a", o);
    EXPECT_EQ((std::vector<double>{0, 0.25, 0.5}), d.time) << "t of another length is not the time";
    EXPECT_EQ("m/s^2", d.unit);
    o.sample_rate = 10;
    d = read_channel(path, "a", o);
    EXPECT_EQ((std::vector<double>{0, 0.1, 0.2}), d.time);
    o.unit = "g";
    d = read_channel(path, "a", o);
    EXPECT_EQ("g", d.unit);
    EXPECT_EQ(2 / 9.80665, d.value[1]);
}

TEST_P(mat_channels, variables_that_are_no_channel_say_why) {
    file().column("t", {0, 1, 2}).column("a", {1, 2, 3}).matrix("grid", 2, 3).row("fs", {5}).column("none", {});
    // Each refused variable names its own reason: not a vector, a single sample, empty, or being
    // the time.
    EXPECT_EQ(path + ", variable grid: is a 2x3 array, not a vector", error("grid"));
    EXPECT_EQ(path + ", variable fs: holds 1 sample; at least 2 are needed", error("fs"));
    EXPECT_EQ(path + ", variable none: is empty", error("none"));
    EXPECT_EQ(path + ", variable t: is the time, not a channel", error("t"));
    EXPECT_EQ(path + ": no channel \"b\"; its channels are 1 \"a\"", error("b"));
}

TEST_P(mat_channels, a_channel_without_a_time_is_refused) {
    file().column("a", {1, 2, 3}).column("time", {0, 1});
    // The message lists each place a time was looked for and why the variable time did not fit.
    // Giving a rate of 100 instead lets the same read succeed.
    EXPECT_EQ(path + ", variable a: has no time: no vector t, time or Time of its 3 samples (variable time holds 2 "
                     "values, not 3), no sample rate given and no variable fs, Fs or sample_rate",
              error("a"));
    EXPECT_EQ("", error("a", 100));
}

TEST_P(mat_channels, times_must_increase) {
    file().column("Time", {0, 1, 1}).column("a", {1, 2, 3});
    // Elements count from 1, so the repeated 1 is element 3.
    EXPECT_EQ(path + ", variable Time, element 3: the time 1 is not after the time before it, 1", error("a"));
}

TEST_P(mat_channels, a_bad_sample_rate_variable_is_named) {
    file().column("a", {1, 2, 3}).row("sample_rate", {-1});
    EXPECT_EQ(path + ", variable sample_rate: the sample rate -1 is not above zero", error("a"));
}

// Names the two runs v5 and v73 instead of by the raw enum values.
INSTANTIATE_TEST_SUITE_P(versions, mat_channels, ::testing::Values(MAT_FT_MAT5, MAT_FT_MAT73),
                         [](const ::testing::TestParamInfo<mat_ft>& info) {
                             return std::string(info.param == MAT_FT_MAT5 ? "v5" : "v73");
                         });

TEST(mat_files, that_are_not_mat_files_are_named) {
    // A text file with a .mat name is refused as no readable .mat file, while a missing one
    // reports the system's reason.
    record_file f("run.mat", "t,a\n0,1\n1,2\n");
    EXPECT_EQ(f.path + ": is not a MATLAB .mat file this reader can open (version 5 or 7.3)",
              error_of([&] { list_channels(f.path); }));
    EXPECT_EQ(f.dir.file("none.mat") + ": cannot be read (No such file or directory)",
              error_of([&] { read_channel(f.dir.file("none.mat"), "a"); }));
}

}  // namespace
