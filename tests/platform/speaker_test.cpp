// The speaker service: tones, the console bell and pauses as a WAV file, and their trace.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "e2e_support.h"
#include "platform/settings.h"
#include "platform/speaker.h"
#include "platform/trace.h"

namespace {

void writeWav(const std::string& dir) {
    plat::mutableSettings().speaker = plat::SpeakerMode::Wav;
    plat::mutableSettings().wavPath = dir + "/out.wav";
    plat::speakerInit();
    plat::traceOpen((dir + "/trace.txt").c_str());
    plat::playTone(1000, 100);  // 4410 samples
    plat::bellTone(1193);       // 1000 Hz for 59.65 ms: 2630 samples
    plat::bellTone(0);          // no divisor: nothing at all
    plat::delayMs(50);          // 2205 samples of silence
    plat::speakerClose();
    plat::traceClose();
    plat::mutableSettings().speaker = plat::SpeakerMode::Off;
    plat::speakerInit();
}

uint32_t le32(const std::string& s, std::size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 |
           uint32_t(uint8_t(s[at + 2])) << 16 | uint32_t(uint8_t(s[at + 3])) << 24;
}

int16_t sample(const std::string& s, std::size_t i) {
    return static_cast<int16_t>(uint16_t(uint8_t(s[44 + 2 * i])) | uint16_t(uint8_t(s[45 + 2 * i]))
                                                                       << 8);
}

TEST(Speaker, WavFileAndTrace) {
    e2e::TempTree tree;
    writeWav(tree.root.string());
    const std::string wav = e2e::readFile(tree / "out.wav");
    const uint32_t samples = 4410 + 2630 + 2205;
    ASSERT_EQ(wav.size(), 44 + 2 * samples);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(wav, 4), 36 + 2 * samples);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(wav, 24), 44100u);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(le32(wav, 40), 2 * samples);
    // A square wave: 1000 Hz gives 200 sign changes in 100 ms, silence none.
    int changes = 0;
    for (std::size_t i = 1; i < 4410; ++i)
        changes += (sample(wav, i) > 0) != (sample(wav, i - 1) > 0);
    EXPECT_NEAR(changes, 200, 2);
    for (std::size_t i = 4410 + 2630; i < samples; ++i) ASSERT_EQ(sample(wav, i), 0);
    EXPECT_EQ(e2e::readFile(tree / "trace.txt"), "tone 1000 100\nbell 1193\n");
}

// A WAV file that cannot be created: the tones go nowhere, and standard error says why.
TEST(Speaker, UnwritableWavFileIsReported) {
    e2e::TempTree tree;
    plat::mutableSettings().speaker = plat::SpeakerMode::Wav;
    plat::mutableSettings().wavPath = (tree / "no-such-dir" / "out.wav").string();
    ::testing::internal::CaptureStderr();
    plat::speakerInit();
    plat::playTone(440, 10);
    const std::string err = ::testing::internal::GetCapturedStderr();
    plat::mutableSettings().speaker = plat::SpeakerMode::Off;
    plat::speakerInit();
    EXPECT_NE(err.find("VRLDIAG_SPEAKER"), std::string::npos) << err;
    EXPECT_NE(err.find("out.wav"), std::string::npos) << err;
}

}  // namespace
