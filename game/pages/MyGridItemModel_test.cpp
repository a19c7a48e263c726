/*
 * Checks the names and addresses that MyGridItemModel builds for Home, whose pictures go by
 * another name, and for Garden as an ordinary topic. The title pictures TopicPageManager names for
 * the same two topics are checked as well.
 */
#include "game/pages/MyGridItemModel.hpp"

#include "game/pages/TopicPageManager.hpp"

#include <gtest/gtest.h>

namespace vb {
namespace {

// "Home" is "Decorate" in its picture names, but for its coloured thumbnails.
TEST(MyGridItemModel, PictureNamesAndThumbnailsOfATopicModel) {
    struct Case {
        const char* topic;
        int index;
        bool finished;
        const char* imageName; // as the grid names it
        const char* url;       // after GetUrl
        const char* finalName;
    };
    const Case cases[] = {
        {"Home", 5, false, "Decorate_5", "H/quillet/headimg_gray/Decorate_5.jpg", "Decorate_5"},
        {"Home", 5, true, "Decorate_5", "H/quillet/headimg_color/Home_5.png", "Home_5"},
        {"Home", 12, true, "Decorate_12", "H/quillet/headimg_color/Home_12.png", "Home_12"},
        {"Garden", 0, false, "Garden_0", "H/quillet/headimg_gray/Garden_0.jpg", "Garden_0"},
        {"Garden", 3, true, "Garden_3", "H/quillet/headimg_color/Garden_3.png", "Garden_3"},
    };
    for (const Case& c : cases) {
        MyGridItemModel r;
        r.topicId = c.topic;
        r.index = c.index;
        r.isFinished = c.finished;
        r.imageName = MyGridItemModel::thumbnailName(c.topic, c.index);
        EXPECT_EQ(r.imageName, c.imageName);
        // The host is passed in, so the expected addresses do not depend on the one the game is
        // set to.
        EXPECT_EQ(r.GetUrl("H"), c.url);
        EXPECT_EQ(r.url, c.url);
        EXPECT_EQ(r.imageName, c.finalName);
        // The first call may have renamed Decorate_5 to Home_5, so this one starts from the new
        // name and must still build the same address.
        EXPECT_EQ(r.GetUrl("H"), c.url) << "asking again changes nothing";
    }
}

TEST(MyGridItemModel, TheTitlePicturesOfATopic) {
    struct Case {
        const char* topic;
        const char* card;
        const char* grid;
    };
    // Home keeps the capital of Decorate on the card but not in the grid title; Garden is lower
    // case in both.
    for (const Case& c : {Case{"Home", "topicname_Decorate", "topicname_decorate"},
                          Case{"Garden", "topicname_garden", "topicname_garden"}}) {
        EXPECT_EQ(TopicPageManager::cardNamePicture(c.topic), c.card);
        EXPECT_EQ(TopicPageManager::gridTitlePicture(c.topic), c.grid);
    }
}

} // namespace
} // namespace vb
