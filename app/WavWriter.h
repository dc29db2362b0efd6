// Writes 16-bit PCM sound to a WAV file as it comes; the sizes in the header are filled in
// when the file is finished, so the file plays only after Finish.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace sv {

class WavWriter {
  public:
    WavWriter(std::string path, int sampleRate, int channels);
    // Without Finish the file is removed: a WAV file with a wrong header plays wrong.
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates the file and writes a header for no samples yet. False with a sentence for the
    // user in `error` (nothing is left on disk then).
    bool Open(std::string* error);
    // Appends interleaved samples (a whole number of frames of `channels` samples).
    void Write(const std::vector<int16_t>& samples);
    // Fills in the header's sizes and closes the file. False with the reason in `error`; the
    // file is removed then.
    bool Finish(std::string* error);

  private:
    void Remove();

    std::string path_;
    int sampleRate_;
    int channels_;
    std::FILE* file_ = nullptr;
    uint64_t dataBytes_ = 0;
    bool failed_ = false;
};

}  // namespace sv
