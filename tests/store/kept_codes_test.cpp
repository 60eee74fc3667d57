// The table of the lines' own codes: many lines taking and giving up blocks
// in a shuffled order, each found again with its own, and a failed
// allocation that leaves the table as it was.
#include "store/kept_codes.h"

#include "support/store_fixture.h"

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace {

class KeptCodes : public StoreFixture {};

unsigned char* block_of(unsigned char value) {
    auto* b = static_cast<unsigned char*>(mem_alloc(2));
    b[0] = value;
    b[1] = 0;
    return b;
}

TEST_F(KeptCodes, ManyLinesGiveAndDropInAnyOrder) {
    const int32_t count = 3000;
    for (int32_t i = 0; i < count; i++)
        ASSERT_TRUE(append_line(own_store, "x", 1));
    std::mt19937 rng(7);
    std::map<int32_t, unsigned char> want; // by line number
    for (int step = 0; step < 20000; step++) {
        const auto n = static_cast<int32_t>(1 + rng() % count);
        Line* l = line_at(own_store, n);
        if (rng() % 3 == 0) {
            kept_drop(own_store, l);
            want.erase(n);
        } else {
            const auto v = static_cast<unsigned char>(rng() % 250 + 1);
            ASSERT_TRUE(kept_give(own_store, l, block_of(v)));
            want[n] = v;
        }
        if (step % 1000 != 999) continue;
        ASSERT_EQ(kept_count(own_store), want.size()) << "step " << step;
        for (int32_t k = 1; k <= count; k++) {
            const unsigned char* c = kept_codes(own_store, line_at(own_store, k));
            auto it = want.find(k);
            ASSERT_EQ(c != nullptr, it != want.end()) << "step " << step;
            if (c != nullptr) {
                ASSERT_EQ(c[0], it->second) << "step " << step;
            }
        }
    }
    // Each line gives up its codes as it is removed.
    replace_lines(own_store, 1, count, nullptr, 0);
    own_store.line_count = 0;
    EXPECT_EQ(kept_count(own_store), 0u);
}

TEST_F(KeptCodes, ARefusedRoomChangesNothing) {
    for (int i = 0; i < 40; i++)
        ASSERT_TRUE(append_line(own_store, "x", 1));
    for (int32_t n = 1; n <= 32; n++)
        ASSERT_TRUE(kept_give(own_store, line_at(own_store, n), block_of(1)));
    unsigned char* block = block_of(2);
    alloc_seam.fail_at = alloc_seam.calls + 1; // the table's growth
    EXPECT_FALSE(kept_give(own_store, line_at(own_store, 33), block));
    EXPECT_EQ(kept_codes(own_store, line_at(own_store, 33)), nullptr);
    EXPECT_EQ(line_at(own_store, 33)->own_codes, 0);
    EXPECT_EQ(kept_count(own_store), 32u);
    EXPECT_EQ(kept_codes(own_store, line_at(own_store, 6))[0], 1);
    kept_drop_all(own_store);
    EXPECT_EQ(kept_count(own_store), 0u);
    EXPECT_EQ(line_at(own_store, 6)->own_codes, 0);
}

} // namespace
