/*
 * Reduces images to one byte per pixel in two ways. QuantizeImage trains a 256-entry colour net on
 * the image's own pixels; its steps build on each other and run as Learn, Unbias, WritePalette,
 * BuildIndex, then Search for each pixel. ConvertToSharedPalette keeps a given palette and has
 * RemapToPalette look the pixels up in it. Both fill a new index buffer and swap it in last, since
 * the old pixels are read until then. Remapping draws from one shared random state, so its result
 * depends on the seed and earlier draws.
 */
#include "support/quantizer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "support/image.h"

namespace {

uint32_t quantizer_random = 1;

// NeuQuant neural-net colour quantization, as published, for 256 colours.
class NeuQuant {
public:
    static constexpr int NET_SIZE = 256;
    static constexpr int PRIME1 = 499, PRIME2 = 491, PRIME3 = 487, PRIME4 = 503;
    static constexpr int MAX_NET_POS = NET_SIZE - 1;
    static constexpr int NET_BIAS_SHIFT = 4;
    static constexpr int CYCLES = 100;
    static constexpr int INT_BIAS_SHIFT = 16;
    static constexpr int INT_BIAS = 1 << INT_BIAS_SHIFT;
    static constexpr int GAMMA_SHIFT = 10;
    static constexpr int BETA_SHIFT = 10;
    static constexpr int BETA = INT_BIAS >> BETA_SHIFT;
    static constexpr int BETA_GAMMA = INT_BIAS << (GAMMA_SHIFT - BETA_SHIFT);
    static constexpr int INIT_RAD = NET_SIZE >> 3;
    static constexpr int RADIUS_BIAS_SHIFT = 6;
    static constexpr int RADIUS_BIAS = 1 << RADIUS_BIAS_SHIFT;
    static constexpr int INIT_RADIUS = INIT_RAD * RADIUS_BIAS;
    static constexpr int RADIUS_DEC = 30;
    static constexpr int ALPHA_BIAS_SHIFT = 10;
    static constexpr int INIT_ALPHA = 1 << ALPHA_BIAS_SHIFT;
    static constexpr int RAD_BIAS_SHIFT = 8;
    static constexpr int RAD_BIAS = 1 << RAD_BIAS_SHIFT;
    static constexpr int ALPHA_RAD_B_SHIFT = ALPHA_BIAS_SHIFT + RAD_BIAS_SHIFT;
    static constexpr int ALPHA_RAD_BIAS = 1 << ALPHA_RAD_B_SHIFT;

    NeuQuant(const uint8_t* picture, size_t length, int sampleFactor)
        : picture(picture), length(length), sampleFactor(sampleFactor) {
        for (int i = 0; i < NET_SIZE; ++i) {
            // The net starts as a grey ramp with 4 fraction bits: neuron 128 begins at (128 << 12)
            // / 256 = 2048, which is level 128.
            network[i][0] = network[i][1] = network[i][2] = (i << (NET_BIAS_SHIFT + 8)) / NET_SIZE;
            freq[i] = INT_BIAS / NET_SIZE;
            bias[i] = 0;
        }
    }

    void Learn();
    void Unbias();
    void WritePalette(uint8_t* palette) const;
    void BuildIndex();
    int Search(int b, int g, int r) const;

private:
    int Contest(int b, int g, int r);
    void AlterSingle(int alpha, int i, int b, int g, int r);
    void AlterNeighbours(int rad, int i, int b, int g, int r);
    // Weights fall with the square of the distance from the winner: at rad 32 a neuron 16 away
    // gets alpha * 192, out of 256. rad may not exceed INIT_RAD, the size of radPower; at 0 the
    // loop, and so the division, is skipped.
    void FillRadiusPowers(int alpha, int rad) {
        for (int i = 0; i < rad; ++i) radPower[i] = alpha * (((rad * rad - i * i) * RAD_BIAS) / (rad * rad));
    }

    const uint8_t* picture;
    size_t length;
    int sampleFactor;
    int network[NET_SIZE][4];  // blue, green, red, colour index
    int netIndex[256] = {};
    int bias[NET_SIZE];
    int freq[NET_SIZE];
    int radPower[INIT_RAD] = {};
};

// Finds two winners in one pass. The neuron truly closest to the colour has its freq and bias
// charged for the win; the one closest after bias is returned for training. This holds back
// frequent winners so that more of the net gets used.
int NeuQuant::Contest(int b, int g, int r) {
    int bestd = ~(1 << 31), bestBiasd = bestd, bestPos = -1, bestBiasPos = -1;
    for (int i = 0; i < NET_SIZE; ++i) {
        const int* n = network[i];
        int dist = std::abs(n[0] - b) + std::abs(n[1] - g) + std::abs(n[2] - r);
        if (dist < bestd) {
            bestd = dist;
            bestPos = i;
        }
        // The shift by 12 brings bias to the scale of dist. One win takes 65536 off the bias, so
        // that neuron then looks 16 units farther away, one 8-bit colour level.
        int biasDist = dist - (bias[i] >> (INT_BIAS_SHIFT - NET_BIAS_SHIFT));
        if (biasDist < bestBiasd) {
            bestBiasd = biasDist;
            bestBiasPos = i;
        }
        int betaFreq = freq[i] >> BETA_SHIFT;
        freq[i] -= betaFreq;
        bias[i] += betaFreq << GAMMA_SHIFT;
    }
    freq[bestPos] += BETA;
    bias[bestPos] -= BETA_GAMMA;
    return bestBiasPos;
}

void NeuQuant::AlterSingle(int alpha, int i, int b, int g, int r) {
    int* n = network[i];
    n[0] -= (alpha * (n[0] - b)) / INIT_ALPHA;
    n[1] -= (alpha * (n[1] - g)) / INIT_ALPHA;
    n[2] -= (alpha * (n[2] - r)) / INIT_ALPHA;
}

// Pulls the neurons less than rad away on both sides of i, which AlterSingle has already moved. lo
// and hi are exclusive and cut at the net's ends: i 10 and rad 32 give -1 and 42, so 9 down to 0
// and 11 up to 41 move. q is the distance, so radPower must be filled for this rad.
void NeuQuant::AlterNeighbours(int rad, int i, int b, int g, int r) {
    int lo = i - rad < -1 ? -1 : i - rad;
    int hi = i + rad > NET_SIZE ? NET_SIZE : i + rad;
    int j = i + 1, k = i - 1, q = 0;
    while (j < hi || k > lo) {
        int a = radPower[++q];
        if (j < hi) {
            int* p = network[j++];
            p[0] -= (a * (p[0] - b)) / ALPHA_RAD_BIAS;
            p[1] -= (a * (p[1] - g)) / ALPHA_RAD_BIAS;
            p[2] -= (a * (p[2] - r)) / ALPHA_RAD_BIAS;
        }
        if (k > lo) {
            int* p = network[k--];
            p[0] -= (a * (p[0] - b)) / ALPHA_RAD_BIAS;
            p[1] -= (a * (p[1] - g)) / ALPHA_RAD_BIAS;
            p[2] -= (a * (p[2] - r)) / ALPHA_RAD_BIAS;
        }
    }
}

// Trains with strong, wide moves first and weaker, narrower ones later. A 640 x 480 picture at
// factor 10 gives 30720 samples, with alpha and radius lowered after every 307. The length test
// also keeps the remainder by length from dividing by zero.
void NeuQuant::Learn() {
    if (length < 3) return;
    int alphaDec = 30 + (sampleFactor - 1) / 3;
    size_t samplePixels = length / (3 * size_t(sampleFactor));
    size_t delta = samplePixels / CYCLES;
    int alpha = INIT_ALPHA;
    int radius = INIT_RADIUS;
    int rad = radius >> RADIUS_BIAS_SHIFT;
    if (rad <= 1) rad = 0;
    FillRadiusPowers(alpha, rad);
    size_t step;
    // length is three bytes per pixel, so a prime that does not divide it shares no factor with
    // the pixel count, and the walk reaches every pixel before repeating one. The factor 3 keeps
    // pos on the first byte of a pixel.
    if (length % PRIME1 != 0)
        step = 3 * PRIME1;
    else if (length % PRIME2 != 0)
        step = 3 * PRIME2;
    else if (length % PRIME3 != 0)
        step = 3 * PRIME3;
    else
        step = 3 * PRIME4;
    size_t pos = 0;
    for (size_t i = 0; i < samplePixels;) {
        int b = picture[pos] << NET_BIAS_SHIFT;
        int g = picture[pos + 1] << NET_BIAS_SHIFT;
        int r = picture[pos + 2] << NET_BIAS_SHIFT;
        int j = Contest(b, g, r);
        AlterSingle(alpha, j, b, g, r);
        if (rad) AlterNeighbours(rad, j, b, g, r);
        // Wrapped by the remainder: on a picture shorter than the step a single
        // subtraction would leave the position past the end.
        pos = (pos + step) % length;
        ++i;
        // delta is 0 below 100 samples; testing it first avoids a remainder by zero, and alpha and
        // radius then keep their starting values.
        if (delta != 0 && i % delta == 0) {
            alpha -= alpha / alphaDec;
            radius -= radius / RADIUS_DEC;
            rad = radius >> RADIUS_BIAS_SHIFT;
            if (rad <= 1) rad = 0;
            // radPower depends on both alpha and rad, so it is refilled after each change. At
            // factor 10 the first one gives alpha 993 and radius 1980, hence rad 30.
            FillRadiusPowers(alpha, rad);
        }
    }
}

// Drops the fraction bits and clamps to 0..255, which BuildIndex needs because it uses green as a
// subscript. Column 3 records each neuron's palette position before sorting moves it.
void NeuQuant::Unbias() {
    for (int i = 0; i < NET_SIZE; ++i) {
        for (int j = 0; j < 3; ++j) {
            int v = network[i][j] >> NET_BIAS_SHIFT;
            network[i][j] = v < 0 ? 0 : v > 255 ? 255 : v;
        }
        network[i][3] = i;
    }
}

// Must run before BuildIndex reorders the net, because Search answers with the positions from
// before the sort.
void NeuQuant::WritePalette(uint8_t* palette) const {
    for (int i = 0; i < NET_SIZE; ++i) {
        palette[i * 3] = uint8_t(network[i][2]);
        palette[i * 3 + 1] = uint8_t(network[i][1]);
        palette[i * 3 + 2] = uint8_t(network[i][0]);
    }
}

// Sorts the net by green and notes in netIndex where a search for each green begins: the middle of
// the run with that green, else the next higher one. With sorted greens 10, 10, 10, 14,
// netIndex[10] is (0 + 3) >> 1 = 1 and netIndex[11] to netIndex[13] are 3.
void NeuQuant::BuildIndex() {
    int previousCol = 0, startPos = 0;
    for (int i = 0; i < NET_SIZE; ++i) {
        int smallPos = i, smallVal = network[i][1];
        for (int j = i + 1; j < NET_SIZE; ++j)
            if (network[j][1] < smallVal) {
                smallPos = j;
                smallVal = network[j][1];
            }
        if (i != smallPos)
            for (int c = 0; c < 4; ++c) {
                int t = network[i][c];
                network[i][c] = network[smallPos][c];
                network[smallPos][c] = t;
            }
        if (smallVal != previousCol) {
            netIndex[previousCol] = (startPos + i) >> 1;
            for (int j = previousCol + 1; j < smallVal; ++j) netIndex[j] = i;
            previousCol = smallVal;
            startPos = i;
        }
    }
    netIndex[previousCol] = (startPos + MAX_NET_POS) >> 1;
    for (int j = previousCol + 1; j < 256; ++j) netIndex[j] = MAX_NET_POS;
}

// Walks outwards from the starting point, i up and j down, keeping the neuron with the smallest
// summed channel difference. As the net is sorted by green, a side ends once the green difference
// alone reaches bestd: with bestd 12 and g 100, upwards stops at green 112. The initial 1000
// exceeds the largest distance, 3 * 255 = 765.
int NeuQuant::Search(int b, int g, int r) const {
    int bestd = 1000, best = 0;
    int i = netIndex[g], j = i - 1;
    while (i < NET_SIZE || j >= 0) {
        if (i < NET_SIZE) {
            const int* p = network[i];
            int dist = p[1] - g;
            if (dist >= bestd) {
                i = NET_SIZE;
            } else {
                ++i;
                if (dist < 0) dist = -dist;
                dist += std::abs(p[0] - b);
                if (dist < bestd) {
                    dist += std::abs(p[2] - r);
                    if (dist < bestd) {
                        bestd = dist;
                        best = p[3];
                    }
                }
            }
        }
        if (j >= 0) {
            const int* p = network[j];
            int dist = g - p[1];
            if (dist >= bestd) {
                j = -1;
            } else {
                --j;
                if (dist < 0) dist = -dist;
                dist += std::abs(p[0] - b);
                if (dist < bestd) {
                    dist += std::abs(p[2] - r);
                    if (dist < bestd) {
                        bestd = dist;
                        best = p[3];
                    }
                }
            }
        }
    }
    return best;
}

// Places bit k of v at bit 3k.
struct SpreadTable {
    uint32_t value[256];
    // For example 5, with bits 0 and 2 set, becomes 65, with bits 0 and 6 set.
    constexpr SpreadTable() : value() {
        for (uint32_t v = 0; v < 256; ++v) {
            uint32_t s = 0;
            for (int k = 0; k < 8; ++k) s |= ((v >> k) & 1u) << (3 * k);
            value[v] = s;
        }
    }
};
constexpr SpreadTable spread;

// Interleaves the channels into a 24-bit key, green highest in each group of three, so that
// colours alike in their top bits tend to sort together. Arguments must be 0..255, the range of
// the table.
inline uint32_t MortonKey(uint32_t r, uint32_t g, uint32_t b) {
    return spread.value[g] << 2 | spread.value[r] << 1 | spread.value[b];
}

inline int32_t ClampInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

int32_t QuantizerRandom() {
    // Unsigned arithmetic wraps at 32 bits by design of the sequence; from state 1 the first draw
    // is 41.
    quantizer_random = quantizer_random * 214013u + 2531011u;
    return int32_t((quantizer_random >> 16) & 0x7FFF);
}

void SeedQuantizerRandom(uint32_t seed) { quantizer_random = seed; }

void QuantizeImage(Image* image) {
    if (!image) return;
    image->Convert(PIXEL_RGB888);
    if (!image->IsUsable() || image->format != PIXEL_RGB888 || !image->pixels) return;
    if (!image->palette) {
        image->palette = AllocateImageBuffer(PALETTE_BYTES, true);
        if (!image->palette) {
            image->errorCode = IMAGE_OUT_OF_MEMORY;
            return;
        }
    }
    size_t count = size_t(image->pixelCount);
    uint8_t* indices = AllocateImageBuffer(count);
    auto* net = new (std::nothrow) NeuQuant(image->pixels, count * 3, 10);
    if (!indices || !net) {
        FreeImageBuffer(indices);
        delete net;
        image->errorCode = IMAGE_OUT_OF_MEMORY;
        return;
    }
    net->Learn();
    net->Unbias();
    net->WritePalette(image->palette);
    net->BuildIndex();
    const uint8_t* p = image->pixels;
    for (size_t i = 0; i < count; ++i, p += 3) indices[i] = uint8_t(net->Search(p[0], p[1], p[2]));
    // The net only borrows image->pixels, so its work ends before ReplacePixels.
    delete net;
    image->ReplacePixels(indices, PIXEL_INDEXED8);
}

void RemapToPalette(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst, const uint8_t* palette,
                    int32_t searchRadius, int32_t dither) {
    if (!src || !dst || !palette) return;
    uint32_t keys[256];
    uint8_t order[256];
    for (int i = 0; i < 256; ++i) {
        keys[i] = MortonKey(palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]);
        order[i] = uint8_t(i);
    }
    // Equal keys are swapped too, so changing the comparison or the number of passes can alter
    // which of two identical palette colours is picked.
    for (int pass = 0; pass < 256; ++pass)
        for (int j = 0; j < 255; ++j)
            if (keys[j + 1] <= keys[j]) {
                uint32_t k = keys[j];
                keys[j] = keys[j + 1];
                keys[j + 1] = k;
                uint8_t o = order[j];
                order[j] = order[j + 1];
                order[j + 1] = o;
            }
    for (int32_t y = 0; y < height; ++y) {
        // The error starts at zero on each row, so no row's error spills into the next.
        int32_t eB = 0, eG = 0, eR = 0;
        for (int32_t x = 0; x < width; ++x, src += 4, ++dst) {
            int32_t b = src[0] - eB, g = src[1] - eG, r = src[2] - eR;
            // One draw is taken per pixel, whatever its alpha. Alpha 255 can't fail, as t is at
            // most 255; alpha 128 passes for 129 of the 256 values. A failed pixel leaves the
            // carried error for the next one.
            int32_t t = QuantizerRandom() & 255;
            if (t > src[3]) {
                *dst = 255;
                continue;
            }
            // With the error taken off, a channel can lie outside 0..255, which would overrun the
            // table in MortonKey.
            b = ClampInt(b, 0, 255);
            g = ClampInt(g, 0, 255);
            r = ClampInt(r, 0, 255);
            uint32_t k = MortonKey(uint32_t(r), uint32_t(g), uint32_t(b));
            int32_t lo = 0, hi = 255;
            while (lo <= hi) {
                int32_t mid = (lo + hi) / 2;
                // An exact hit is the position itself; stopping with the lower bound
                // instead would miss colours that are in the palette.
                if (keys[mid] == k) {
                    lo = mid;
                    break;
                }
                // Stopping before the bounds can cross keeps lo a valid position near where the
                // key belongs.
                if (mid == lo || mid == hi) break;
                if (keys[mid] > k)
                    hi = mid - 1;
                else
                    lo = mid + 1;
            }
            int32_t chosen = order[lo];
            if (searchRadius >= 1) {
                int32_t first = lo - searchRadius < 0 ? 0 : lo - searchRadius;
                int32_t last = lo + searchRadius > 255 ? 255 : lo + searchRadius;
                int32_t best = 0x7FFFFFFF;
                for (int32_t pos = first; pos < last; ++pos) {
                    const uint8_t* c = palette + order[pos] * 3;
                    // Neighbours in Morton order need not be the nearest colours, so the entries
                    // around the hit are compared by real distance. Blue counts half: an error of
                    // 3 costs 3 in blue but 6 in red or green.
                    int32_t d = 2 * std::abs(c[0] - r) + 2 * std::abs(c[1] - g) + std::abs(c[2] - b);
                    if (d < best) {
                        best = d;
                        chosen = order[pos];
                        if (d == 0) break;
                    }
                }
            }
            if (dither) {
                const uint8_t* c = palette + chosen * 3;
                // The error is chosen minus wanted, hence the subtraction at the next pixel: if
                // 110 was chosen for red 100, the next red is lowered by 10.
                eR = ClampInt(c[0] - r, -128, 128);
                eG = ClampInt(c[1] - g, -128, 128);
                eB = ClampInt(c[2] - b, -128, 128);
            }
            *dst = uint8_t(chosen);
        }
    }
}

void ConvertToSharedPalette(Image* image, const uint8_t* palette, int32_t dither) {
    if (!image || !palette) return;
    image->Convert(PIXEL_ARGB8888);
    if (!image->IsUsable() || image->format != PIXEL_ARGB8888 || !image->pixels) return;
    int64_t total = image->pixelCount;
    uint8_t* indices = AllocateImageBuffer(size_t(total), true);
    if (!indices) {
        image->errorCode = IMAGE_OUT_OF_MEMORY;
        return;
    }
    int32_t w = image->width, h = image->height;
    // done counts the pixels already covered. Capping it at total and deriving the row count from
    // it keeps the first call inside the pixel block.
    int64_t done = int64_t(w) * h;
    if (done > total) done = total;
    RemapToPalette(w, int32_t(done / (w > 0 ? w : 1)), image->pixels, indices, palette, 2, dither);
    // A pixel block holding a chain of halving levels is remapped level by level; a level
    // that would pass the end of the block is left at index 0.
    while (done < total && w / 2 > 0 && h / 2 > 0) {
        // For a 64 x 64 image with total 5376, the levels start at 0, 4096 and 5120, and the loop
        // ends when done reaches total. Offsets are times 4 in the source and times 1 in the
        // indices.
        w /= 2;
        h /= 2;
        int64_t level = int64_t(w) * h;
        if (done + level > total) break;
        RemapToPalette(w, h, image->pixels + done * 4, indices + done, palette, 2, dither);
        done += level;
    }
    if (!image->palette) {
        image->palette = AllocateImageBuffer(PALETTE_BYTES);
        if (!image->palette) {
            FreeImageBuffer(indices);
            image->errorCode = IMAGE_OUT_OF_MEMORY;
            return;
        }
    }
    std::memcpy(image->palette, palette, PALETTE_BYTES);
    image->ReplacePixels(indices, PIXEL_SHARED8);
}
