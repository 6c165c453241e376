// The sort order behind the ranks: the fast exchange order must give exactly
// the permutation of the quadratic exchange procedure, equal values and
// signed zeros included; and the knot sort that uses it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "baseline/baseline.h"
#include "core/exchange.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// ord[r] is the index of the value at position r of the order. The extra entry holds -7 and must
// still hold it afterwards, which catches a write past n.
std::vector<int32_t> order_of(const std::vector<double>& v, bool plain) {
    std::vector<int32_t> ord(v.size() + 1, -7);  // one guard entry past the end
    if (plain)
        basetrim::exchange_order_plain(v.data(), static_cast<int32_t>(v.size()), ord.data());
    else
        basetrim::exchange_order(v.data(), static_cast<int32_t>(v.size()), ord.data());
    EXPECT_EQ(-7, ord.back()) << "wrote past the end";
    ord.pop_back();
    return ord;
}

// Inverts the order: rank[i] is where index i stands. For ord {1, 0, 2} this gives rank {1, 0, 2}.
std::vector<int32_t> ranks_of(const std::vector<int32_t>& ord) {
    std::vector<int32_t> rank(ord.size(), -1);
    for (size_t r = 0; r < ord.size(); ++r) rank[ord[r]] = static_cast<int32_t>(r);
    return rank;
}

struct order_case {
    const char* name;
    std::vector<double> values;
    std::vector<int32_t> order;
};

// Worked through the exchange procedure by hand.
const order_case order_cases[] = {
    {"later_of_two_equal_values_ranks_better", {5, 5, 3}, {2, 1, 0}},
    {"earlier_of_two_equal_values_ranks_better", {5, 3, 5}, {1, 0, 2}},
    {"all_equal_stay_put", {1, 1, 1}, {0, 1, 2}},
    {"smaller_value_pushes_the_front_back", {3, 1, 2}, {1, 2, 0}},
    {"equal_pair_split_by_a_smaller_value", {3, 1, 2, 1}, {1, 3, 2, 0}},
    {"negative_zero_is_not_less_than_zero", {0.0, -0.0}, {0, 1}},
    {"zero_is_not_less_than_negative_zero", {-0.0, 0.0, -0.0}, {0, 1, 2}},
    {"infinity_sorts_last", {inf, 1, inf, -inf}, {3, 1, 2, 0}},
    {"a_pair_with_nan_is_exchanged", {1, nan}, {1, 0}},
    {"two_nans_are_exchanged", {nan, nan}, {1, 0}},
    {"leading_nan_moves_back", {nan, 1, 2}, {1, 2, 0}},
    {"single_value", {4}, {0}},
    {"empty", {}, {}},
};

// Lets gtest name a failing case by its name instead of printing its bytes.
void PrintTo(const order_case& c, std::ostream* os) { *os << c.name; }

class exchange_order_cases : public ::testing::TestWithParam<order_case> {};

// Each case traces like the swap loop in the knot sort test. For {5, 5, 3}, i = 0 leaves 5 against
// 5, then swaps with 3, giving indices {2, 1, 0}; i = 1 leaves 5 against 5. Hence {2, 1, 0}.
TEST_P(exchange_order_cases, gives_the_worked_order) {
    const order_case& c = GetParam();
    EXPECT_EQ(c.order, order_of(c.values, true)) << "plain procedure";
    EXPECT_EQ(c.order, order_of(c.values, false)) << "fast order";
}

// Test names come from the case names, which are unique and made of letters and underscores as
// gtest requires.
INSTANTIATE_TEST_SUITE_P(worked, exchange_order_cases, ::testing::ValuesIn(order_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Ranks are the inverse of the orders above: {2, 1, 0} is its own inverse, as is {1, 0, 2}.
TEST(exchange_order, ranks_of_the_worked_examples) {
    EXPECT_EQ((std::vector<int32_t>{2, 1, 0}), ranks_of(order_of({5, 5, 3}, false)));
    EXPECT_EQ((std::vector<int32_t>{1, 0, 2}), ranks_of(order_of({5, 3, 5}, false)));
}

// Tables with heavy repetition: small alphabets, signed zeros, infinities.
TEST(exchange_order, matches_the_plain_procedure_on_repetitive_tables) {
    // Small alphabets force many repeats, and signed zeros compare equal.
    const std::vector<std::vector<double>> alphabets = {
        {0, 1},
        {-0.0, 0.0},
        {-0.0, 0.0, 1},
        {1, 2, 3, inf},
        {-inf, 0, inf},
        {0, 1, 2, 3, 4, 5, 6},
        {1.235, 1.235, 1.234, 100000, inf},  // weighted toward one value
    };
    // A fixed seed gives the same tables on every run.
    std::mt19937 gen(20080612);
    int tables = 0;
    for (size_t a = 0; a < alphabets.size(); ++a) {
        const std::vector<double>& alphabet = alphabets[a];
        std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
        // Sizes run 0 to 40 one by one, then 53, 66 and on up to 300. That is 61 sizes, which at 3
        // repetitions over 7 alphabets makes 1281 tables.
        for (int32_t size = 0; size <= 300; size += (size < 40 ? 1 : 13)) {
            for (int rep = 0; rep < 3; ++rep) {
                std::vector<double> v(size);
                for (double& x : v) x = alphabet[pick(gen)];
                std::vector<int32_t> plain = order_of(v, true);
                std::vector<int32_t> fast = order_of(v, false);
                ASSERT_EQ(plain, fast) << "alphabet " << a << ", size " << size << ", repetition " << rep;
                // Besides matching the procedure, the fast order must be sorted; no NaN appears
                // here, so the comparison is meaningful.
                for (int32_t r = 1; r < size; ++r)
                    ASSERT_FALSE(v[fast[r]] < v[fast[r - 1]]) << "not sorted at " << r;
                ++tables;
            }
        }
    }
    // 1281 tables are expected by the count above; fewer means the loops changed.
    EXPECT_GT(tables, 1000);
}

// Mostly distinct values with a few repeated ones, and long tables of two
// values, where the queues of equal values rotate many times.
TEST(exchange_order, matches_the_plain_procedure_on_mixed_and_long_tables) {
    std::mt19937 gen(17);
    for (int rep = 0; rep < 200; ++rep) {
        std::uniform_int_distribution<int32_t> size_pick(0, 300);
        std::uniform_int_distribution<int32_t> value(-1000, 1000);
        std::bernoulli_distribution repeat(0.3);
        std::vector<double> v(size_pick(gen));
        for (size_t k = 0; k < v.size(); ++k)
            v[k] = (k > 0 && repeat(gen)) ? v[std::uniform_int_distribution<size_t>(0, k - 1)(gen)] : value(gen) / 8.0;
        ASSERT_EQ(order_of(v, true), order_of(v, false)) << "table " << rep;
    }
    // About one value in ten is -0.0 and the rest are 7.0, so long queues of equal values form.
    for (int32_t size : {1000, 2001}) {
        std::bernoulli_distribution low(0.1);
        std::vector<double> v(size);
        for (double& x : v) x = low(gen) ? -0.0 : 7.0;
        ASSERT_EQ(order_of(v, true), order_of(v, false)) << "size " << size;
    }
}

// 1 appears twice in the alphabet, so it is drawn more often. With NaN present, only agreement
// with the plain procedure is checked, not sortedness.
TEST(exchange_order, tables_with_nan_follow_the_plain_procedure) {
    std::mt19937 gen(5);
    const std::vector<double> alphabet = {nan, 0, 1, 1, inf};
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    for (int32_t size = 2; size <= 60; ++size) {
        std::vector<double> v(size);
        for (double& x : v) x = alphabet[pick(gen)];
        ASSERT_EQ(order_of(v, true), order_of(v, false)) << "size " << size;
    }
}

TEST(exchange_order, equals_the_exchange_sort_on_tables_with_repeats) {
    std::mt19937 gen(12345);
    int tables = 0;
    for (int alphabet : {1, 2, 3, 5, 20, 1000})
        for (int size : {0, 1, 2, 3, 4, 7, 16, 33, 100, 300})
            for (int rep = 0; rep < 30; ++rep) {
                std::vector<double> v(size);
                for (double& x : v) {
                    int k = static_cast<int>(gen() % alphabet);
                    // Code 0 gives 0.0 or -0.0 at random. For alphabets above 3 the top code gives
                    // infinity, and the rest give k times 0.5. Alphabet 1 yields only signed
                    // zeros.
                    x = k == 0 ? (gen() & 1 ? 0.0 : -0.0) : (k == alphabet - 1 && alphabet > 3 ? inf : k * 0.5);
                }
                ASSERT_EQ(order_of(v, true), order_of(v, false)) << "alphabet " << alphabet << " size " << size;
                ++tables;
            }
    // 6 alphabets times 10 sizes times 30 repetitions gives 1800 tables.
    EXPECT_GT(tables, 1000);
}

// Descending runs: every pass rotates the whole remaining chain.
TEST(exchange_order, descending_runs) {
    std::vector<double> desc;
    // Each value appears twice, from 200 down to 101.
    for (int k = 0; k < 200; ++k) desc.push_back(200 - k / 2);
    EXPECT_EQ(order_of(desc, true), order_of(desc, false));
}

TEST(exchange_order, knot_sort_keeps_signed_zeros_in_place) {
    // A long list takes the fast order; the result must be the procedure's
    // array, the signs of the zeros included.
    std::mt19937 gen(7);
    for (int rep = 0; rep < 200; ++rep) {
        // Counts run from 48 to 447.
        int count = 48 + static_cast<int>(gen() % 400);
        std::vector<double> v(count);
        for (double& x : v) {
            int k = static_cast<int>(gen() % 6);
            // Codes 0 and 1 give -0.0 and 0.0; the others give values from -0.3 to 0.699.
            x = k < 2 ? (k ? 0.0 : -0.0) : (gen() % 1000) / 1000.0 - 0.3;
        }
        std::vector<double> expect = v;
        for (int i = 0; i < count - 1; ++i)
            for (int j = i + 1; j < count; ++j)
                if (expect[j] < expect[i]) std::swap(expect[i], expect[j]);
        basetrim::exchange_sort(v.data(), count);
        for (int k = 0; k < count; ++k) {
            ASSERT_EQ(expect[k], v[k]);
            // -0.0 and 0.0 compare equal, so only the sign bit shows whether a zero moved.
            ASSERT_EQ(std::signbit(expect[k]), std::signbit(v[k])) << "position " << k;
        }
    }
}

}  // namespace
