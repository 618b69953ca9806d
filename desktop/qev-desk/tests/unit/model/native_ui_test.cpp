#include "model/native_ui.hpp"

#include <gtest/gtest.h>

namespace {

using qev::model::AskingFrame;
using qev::model::native_ui_voice;
using qev::model::ShownFrames;

constexpr const char* kDesk = "http://127.0.0.1:7480";
constexpr const char* kOtherDesk = "http://localhost:7481";
constexpr const char* kOutsider = "http://127.0.0.9:7480";

TEST(NativeUiVoice, DecidedByTheAskingFrameWhereTheEngineNamesIt) {
  const auto& list = qev::acl::shipped();
  ShownFrames desk{kDesk, true, {kOtherDesk}, true};
  struct Case {
    AskingFrame asking;
    std::optional<std::string> voice;
  } cases[] = {
      {{kDesk, true}, ""},
      {{kDesk, false}, ""},
      {{kOtherDesk, false}, kOtherDesk},
      {{kOutsider, false}, std::nullopt},
      {{"null", false}, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(native_ui_voice(list, "main", desk, c.asking), c.voice) << c.asking.origin;
  EXPECT_EQ(native_ui_voice(list, "other", desk, AskingFrame{kDesk, true}), std::nullopt)
      << "the list is bound to the main window";
  ShownFrames refused_top{kOutsider, false, {}, false};
  EXPECT_EQ(native_ui_voice(list, "main", refused_top, AskingFrame{kOutsider, true}), std::nullopt);
}

TEST(NativeUiVoice, WithoutTheAskingFrameAnyRefusedFrameRefusesAndOtherOriginsAreNamed) {
  const auto& list = qev::acl::shipped();
  struct Case {
    ShownFrames shown;
    std::optional<std::string> voice;
  } cases[] = {
      {{kDesk, true, {}, false}, ""},
      {{kDesk, true, {kDesk, kDesk}, false}, ""},
      {{kDesk, true, {kOtherDesk, kOtherDesk}, false}, std::string(kDesk) + " or " + kOtherDesk},
      {{kDesk, true, {kDesk}, true}, std::nullopt},
      {{kOutsider, false, {}, false}, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(native_ui_voice(list, "main", c.shown, std::nullopt), c.voice)
        << c.shown.top_origin << " refused frame: " << c.shown.refused_frame;
}

}  // namespace
