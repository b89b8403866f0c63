// What the "media" faces are given: the media sessions' answer folded for the deck.

#include "daemon/now_playing.h"

#include <gtest/gtest.h>

namespace korrimand::daemon {
namespace {

// NowPlaying has no comparison of its own: its fields, side by side.
std::optional<std::tuple<std::string, std::string, bool>> now_playing_fields(const std::optional<NowPlaying>& shown) {
  if (!shown) return std::nullopt;
  return std::tuple{shown->title, shown->artist, shown->playing};
}

TEST(DeckNowPlaying, TitleAndArtistAreFoldedAndNothingIsPlayingWithoutEither) {
  using Fields = std::tuple<std::string, std::string, bool>;
  const std::pair<std::optional<platform::PlayingMedia>, std::optional<Fields>> cases[] = {
      {std::nullopt, std::nullopt},
      {platform::PlayingMedia{"", "", true}, std::nullopt},
      {platform::PlayingMedia{"F\xC3\xBCr Elise", "Beethoven", true}, Fields{"Fur Elise", "Beethoven", true}},
      {platform::PlayingMedia{"\xE2\x80\x9CQuoted\xE2\x80\x9D", "Bj\xC3\xB6rk", false}, Fields{"\"Quoted\"", "Bjork", false}},
      {platform::PlayingMedia{"\xE6\x97\xA5\xE6\x9C\xAC", "", true}, Fields{"?", "", true}},
      {platform::PlayingMedia{"", "Only the artist", false}, Fields{"", "Only the artist", false}},
  };
  for (const auto& [media, shown] : cases) {
    EXPECT_EQ(now_playing_fields(deck_now_playing(media)), shown) << (media ? media->title : "no media");
  }
}

}  // namespace
}  // namespace korrimand::daemon
