#pragma once
// Result sequences: numbered running sums across the passes of a run (components, angles,
// directions, offset images), turned into averaged images at the end; and the conversion
// of a complex shear modulus into stiffness and attenuation.
//
// A caller holds a sequence by its number in an int; 0 means it has none yet. Every
// function that can fail returns an error text, or null on success; none stops the run.
// An output pointer holding null receives a new kept block (alloc.h) of the needed size;
// a non-null one is written in place. A set free flag frees the data sequence after a
// successful calculation.

#include <cstdint>

// One sequence.
struct wsum_rec {
    int32_t number; // >= 1, unique
    float* sum; // the running sums, vol_size values, a kept block
    int32_t vol_size;
    int32_t count; // additions since the last reset
};

const char* allocate_sequence(int number, int vol_size);
const char* free_sequence(int* number);
// Smallest number >= 1 not in use.
int next_sequence_number();
// Position 1..count of the sequence, or 0.
int find_sequence(int number);
// Its sum buffer, or null.
float* sequence_sum(int number);

// Adds n values (weighted by weight when given; as weight/data, or 1/data, with invert = 1,
// zeros adding nothing). Number 0 creates a new sequence; reset clears the sums first.
const char* ADD_weighted_sum(
    int* number, const float* data, const float* weight, int n, int invert, int reset);
// Adds 1/G for G = re + i im (vol_size 2n: n real sums then n imaginary sums). With im
// null, re holds n interleaved pairs.
const char* ADD_weighted_sum_inv_cmu(
    int* number, const float* re, const float* im, const float* weight, int n, int reset);

// out = scale * sum (copied when scale is exactly 1).
const char* CALC_scaled_sum(int* number, float** out, float scale, int free_flag);
// out = scale * sqrt(sum); a negative sum stops with an error (earlier outputs stay).
const char* CALC_sqrt_of_sum(int* number, float** out, float scale, int free_flag);
// Averaged image: weight number 0 = straight average over the additions; otherwise the
// quotient by the weight sequence; invert = 1 averages inverses.
const char* CALC_weighted_avg(
    int* number, int weight, float** out, int n, int invert, int free_flag);
// Averaged complex modulus from a sequence of 1/G sums; with out_im null, out_re receives
// 2n interleaved values.
const char* CALC_weighted_avg_inv_cmu(
    int* number, int weight, float** out_re, float** out_im, int n, int free_flag);

// stiffness = 2|G|^2 / (re + |G|), attenuation = sqrt(2) pi f im / (sqrt(re + |G|) |G|);
// both 0 where |G| = 0 or re + |G| <= 0. With im null, re holds interleaved pairs.
void cmu_to_stiffness_atten(
    const float* re, const float* im, float* stiffness, float* attenuation, int n, float frequency);

namespace qv {

// The three sequences of one averaging level, released when the level ends however it
// ends.
struct SequenceCells {
    int number[3] = { 0, 0, 0 };
    SequenceCells() = default;
    SequenceCells(const SequenceCells&) = delete;
    SequenceCells& operator=(const SequenceCells&) = delete;
    ~SequenceCells()
    {
        for (int& c : number)
            free_sequence(&c);
    }
};

// Table capacity for tests (0 when there is no table) and the number of sequences.
int sequence_table_capacity();
int sequence_count();
} // namespace qv
