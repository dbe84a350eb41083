// NeuQuant in its published form, written out here on its own for the quantizer tests: 256
// neurons, sampling factor 10, 100 cycles, the published constants and prime steps, the
// position wrapped within the picture, components shifted right by 4 at the end (and kept
// within a byte), the green-sorted index and the outward search.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

// Call Run first, then BuildIndex, then Search. BuildIndex reorders the neurons, so Palette must
// be taken before it if its positions are to match the numbers Search returns.
struct NeuQuantReference {
    static constexpr int N = 256;
    // Blue, green, red and the neuron's original number. Colours carry 4 fractional bits while
    // learning and are plain bytes after Run.
    int net[N][4] = {};
    int bias[N] = {}, freq[N] = {}, index[256] = {}, radPower[32] = {};

    // picture: blue, green, red bytes.
    void Run(const std::vector<uint8_t>& picture) {
        for (int i = 0; i < N; ++i) {
            // Starts as an even grey ramp: neuron 128 gets 2048, which is 128 with 4 fractional
            // bits.
            net[i][0] = net[i][1] = net[i][2] = (i << 12) / N;
            freq[i] = 65536 / N;
            bias[i] = 0;
        }
        Learn(picture);
        for (int i = 0; i < N; ++i) {
            for (int j = 0; j < 3; ++j) {
                int v = net[i][j] >> 4;
                net[i][j] = v < 0 ? 0 : v > 255 ? 255 : v;
            }
            net[i][3] = i;
        }
    }

    // Red, green, blue per neuron, before the index sorts them.
    std::vector<uint8_t> Palette() const {
        std::vector<uint8_t> out;
        for (int i = 0; i < N; ++i)
            for (int c : {2, 1, 0}) out.push_back(uint8_t(net[i][c]));
        return out;
    }

    // Expects whole pixels, a length divisible by 3, so that pos + 2 stays inside the picture.
    // With less than one pixel the grey ramp remains.
    void Learn(const std::vector<uint8_t>& p) {
        const size_t length = p.size();
        if (length < 3) return;
        const int alphaDec = 30 + (10 - 1) / 3;
        // One pixel in ten is sampled. Below 100 samples delta is 0, and alpha and the radius then
        // keep their starting values.
        const size_t samples = length / 30, delta = samples / 100;
        int alpha = 1024, radius = 32 * 64, rad = radius >> 6;
        if (rad <= 1) rad = 0;
        Powers(alpha, rad);
        // The prime must not divide the length, or the walk would revisit a few pixels. With 1497
        // bytes, 3 * 499 would land on position 0 each time, so 3 * 491 is used.
        size_t step = length % 499 ? 3 * 499 : length % 491 ? 3 * 491 : length % 487 ? 3 * 487 : 3 * 503;
        size_t pos = 0;
        for (size_t i = 0; i < samples;) {
            int b = p[pos] << 4, g = p[pos + 1] << 4, r = p[pos + 2] << 4;
            int j = Contest(b, g, r);
            for (int c = 0; c < 3; ++c) net[j][c] -= (alpha * (net[j][c] - (c == 0 ? b : c == 1 ? g : r))) / 1024;
            if (rad) Neighbours(rad, j, b, g, r);
            pos = (pos + step) % length;
            ++i;
            if (delta && i % delta == 0) {
                // The first decay takes alpha from 1024 to 993 and radius from 2048 to 1980, so
                // rad drops from 32 to 30.
                alpha -= alpha / alphaDec;
                radius -= radius / 30;
                rad = radius >> 6;
                if (rad <= 1) rad = 0;
                Powers(alpha, rad);
            }
        }
    }

    // Weights fall with the square of the distance: at rad 32, distance 16 gets 192/256 of alpha.
    // A rad of 0 skips the loop and its division.
    void Powers(int alpha, int rad) {
        for (int i = 0; i < rad; ++i) radPower[i] = alpha * (((rad * rad - i * i) * 256) / (rad * rad));
    }

    // Finds two winners: the nearest neuron, whose frequency rises and bias falls, and the nearest
    // after bias, which is returned to be moved. Neurons that seldom win regain bias and so get
    // their turn.
    int Contest(int b, int g, int r) {
        int bestD = 0x7FFFFFFF, bestBiasD = bestD, best = -1, bestBias = -1;
        for (int i = 0; i < N; ++i) {
            int d = std::abs(net[i][0] - b) + std::abs(net[i][1] - g) + std::abs(net[i][2] - r);
            if (d < bestD) bestD = d, best = i;
            int biasD = d - (bias[i] >> 12);
            if (biasD < bestBiasD) bestBiasD = biasD, bestBias = i;
            int betaFreq = freq[i] >> 10;
            freq[i] -= betaFreq;
            bias[i] += betaFreq << 10;
        }
        freq[best] += 64;
        bias[best] -= 65536;
        return bestBias;
    }

    void Neighbours(int rad, int i, int b, int g, int r) {
        // Both bounds are exclusive: i = 10 with rad 4 moves neurons 7 to 13, using weights 1 to
        // 3.
        int lo = std::max(i - rad, -1), hi = std::min(i + rad, N);
        int j = i + 1, k = i - 1, q = 0;
        const int want[3] = {b, g, r};
        while (j < hi || k > lo) {
            int a = radPower[++q];
            if (j < hi) {
                for (int c = 0; c < 3; ++c) net[j][c] -= (a * (net[j][c] - want[c])) / (1 << 18);
                ++j;
            }
            if (k > lo) {
                for (int c = 0; c < 3; ++c) net[k][c] -= (a * (net[k][c] - want[c])) / (1 << 18);
                --k;
            }
        }
    }

    void BuildIndex() {
        int previous = 0, start = 0;
        for (int i = 0; i < N; ++i) {
            int smallest = i;
            for (int j = i + 1; j < N; ++j)
                if (net[j][1] < net[smallest][1]) smallest = j;
            if (smallest != i)
                for (int c = 0; c < 4; ++c) std::swap(net[i][c], net[smallest][c]);
            int value = net[i][1];
            if (value != previous) {
                // A green value points at the middle of its run, and missing values point at the
                // next higher one. Sorted greens 0, 0, 0, 5 give index[0] = 1 and index[1] to
                // index[4] = 3.
                index[previous] = (start + i) >> 1;
                for (int j = previous + 1; j < value; ++j) index[j] = i;
                previous = value;
                start = i;
            }
        }
        index[previous] = (start + N - 1) >> 1;
        for (int j = previous + 1; j < 256; ++j) index[j] = N - 1;
    }

    int Search(int b, int g, int r) const {
        // 1000 exceeds the largest possible distance, 3 * 255 = 765, so the first neuron examined
        // is accepted.
        int bestD = 1000, best = 0, i = index[g], j = i - 1;
        while (i < N || j >= 0) {
            if (i < N) {
                int d = net[i][1] - g;
                // Greens are sorted, so once green alone is as far as the best match, nothing
                // further on this side can win.
                if (d >= bestD) {
                    i = N;
                } else {
                    // The difference is negative when g lies above all greens and the search
                    // starts at the last neuron.
                    d = std::abs(d) + std::abs(net[i][0] - b);
                    if (d < bestD && (d += std::abs(net[i][2] - r)) < bestD) bestD = d, best = net[i][3];
                    ++i;
                }
            }
            if (j >= 0) {
                int d = g - net[j][1];
                if (d >= bestD) {
                    j = -1;
                } else {
                    d = std::abs(d) + std::abs(net[j][0] - b);
                    if (d < bestD && (d += std::abs(net[j][2] - r)) < bestD) bestD = d, best = net[j][3];
                    --j;
                }
            }
        }
        return best;
    }
};
