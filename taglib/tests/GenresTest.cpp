/*
 * Checks the genre table: 148 names indexed 0 to 147 with their stored spellings, and empty text
 * for any index outside that range.
 */
#include "orvel/taglib/Genres.h"

#include <gtest/gtest.h>

using namespace orvel::taglib;

TEST(Genres, ListHasTheEraSpellings) {
    EXPECT_EQ(Genres().size(), 148u);
    EXPECT_EQ(GenreName(0), "Blues");
    EXPECT_EQ(GenreName(17), "Rock");
    EXPECT_EQ(GenreName(67), "Psychadelic");
    EXPECT_EQ(GenreName(79), "Hard Rock");
    EXPECT_EQ(GenreName(80), "Folk");
    EXPECT_EQ(GenreName(147), "Synthpop");
    EXPECT_EQ(GenreName(148), "");
    EXPECT_EQ(GenreName(255), "");
    EXPECT_EQ(GenreName(-1), "");
}
