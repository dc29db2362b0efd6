// Renders "ABOUT.WAV", the short chime the About button plays: a rising E-minor-ninth arpeggio
// of bell tones (two-operator frequency modulation) with a soft echo, 22050 Hz, 16-bit mono.
//
//   render_about_wav OUTPUT.WAV
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

double KeyFrequency(int key) {
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

// Adds one bell tone: a sine carrier modulated by a sine at 3.5 times its frequency, with a
// fast attack and an exponential decay of both loudness and brightness.
void AddBell(std::vector<double>& mix, double startSeconds, int key, double loudness) {
    const double frequency = KeyFrequency(key);
    const size_t start = static_cast<size_t>(startSeconds * kRate);
    const size_t length = static_cast<size_t>(1.6 * kRate);
    for (size_t i = 0; i < length && start + i < mix.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double envelope = std::min(1.0, t / 0.004) * std::exp(-t * 3.2);
        double brightness = 2.5 * std::exp(-t * 6.0);
        double modulator = brightness * std::sin(2 * kPi * frequency * 3.5 * t);
        mix[start + i] += loudness * envelope * std::sin(2 * kPi * frequency * t + modulator);
    }
}

void PutLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_about_wav OUTPUT.WAV\n");
        return 2;
    }
    std::vector<double> mix(static_cast<size_t>(2.6 * kRate), 0.0);
    const int arpeggio[] = {64, 67, 71, 74, 78, 83};  // E G B D F# B
    for (size_t i = 0; i < std::size(arpeggio); ++i) {
        AddBell(mix, 0.11 * static_cast<double>(i), arpeggio[i], 0.22);
    }
    AddBell(mix, 0.75, 76, 0.18);
    AddBell(mix, 0.75, 88, 0.10);
    // A quiet echo a third of a second later.
    const size_t delay = kRate / 3;
    for (size_t i = mix.size() - 1; i >= delay; --i) {
        mix[i] += 0.3 * mix[i - delay];
    }
    double peak = 0.0;
    for (double v : mix) {
        peak = std::max(peak, std::abs(v));
    }
    const double scale = peak > 0 ? 0.8 * 32767.0 / peak : 0.0;

    std::vector<uint8_t> data;
    for (double v : mix) {
        PutLittleEndian(data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * scale))),
                        2);
    }
    std::vector<uint8_t> file{'R', 'I', 'F', 'F'};
    PutLittleEndian(file, static_cast<uint32_t>(36 + data.size()), 4);
    for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) {
        file.push_back(static_cast<uint8_t>(c));
    }
    PutLittleEndian(file, 16, 4);         // format chunk size
    PutLittleEndian(file, 1, 2);          // PCM
    PutLittleEndian(file, 1, 2);          // mono
    PutLittleEndian(file, kRate, 4);      // samples per second
    PutLittleEndian(file, kRate * 2, 4);  // bytes per second
    PutLittleEndian(file, 2, 2);          // block alignment
    PutLittleEndian(file, 16, 2);         // bits per sample
    for (char c : {'d', 'a', 't', 'a'}) {
        file.push_back(static_cast<uint8_t>(c));
    }
    PutLittleEndian(file, static_cast<uint32_t>(data.size()), 4);
    file.insert(file.end(), data.begin(), data.end());
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    return out ? 0 : 1;
}
