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
    std::vector<Line*> lines;
    for (int i = 0; i < 3000; i++)
        lines.push_back(make_line("x", 1));
    std::mt19937 rng(7);
    std::map<Line*, unsigned char> want;
    for (int step = 0; step < 20000; step++) {
        Line* l = lines[rng() % lines.size()];
        if (rng() % 3 == 0) {
            kept_drop(l);
            want.erase(l);
        } else {
            const auto v = static_cast<unsigned char>(rng() % 250 + 1);
            ASSERT_TRUE(kept_give(l, block_of(v)));
            want[l] = v;
        }
        if (step % 1000 != 999) continue;
        ASSERT_EQ(kept_count(), want.size()) << "step " << step;
        for (Line* k : lines) {
            const unsigned char* c = kept_codes(k);
            auto it = want.find(k);
            ASSERT_EQ(c != nullptr, it != want.end()) << "step " << step;
            if (c != nullptr) {
                ASSERT_EQ(c[0], it->second) << "step " << step;
            }
        }
    }
    for (Line* l : lines)
        free_line(l); // each gives up its codes with its record
    EXPECT_EQ(kept_count(), 0u);
}

TEST_F(KeptCodes, ARefusedRoomChangesNothing) {
    std::vector<Line*> lines;
    for (int i = 0; i < 40; i++)
        lines.push_back(make_line("x", 1));
    for (int i = 0; i < 32; i++)
        ASSERT_TRUE(kept_give(lines[i], block_of(1)));
    unsigned char* block = block_of(2);
    alloc_fail_at = alloc_calls + 1; // the table's growth
    EXPECT_FALSE(kept_give(lines[32], block));
    EXPECT_EQ(kept_codes(lines[32]), nullptr);
    EXPECT_EQ(lines[32]->own_codes, 0);
    EXPECT_EQ(kept_count(), 32u);
    EXPECT_EQ(kept_codes(lines[5])[0], 1);
    kept_drop_all();
    EXPECT_EQ(kept_count(), 0u);
    EXPECT_EQ(lines[5]->own_codes, 0);
    for (Line* l : lines)
        free_line(l);
}

} // namespace
