// The colour classifier of the colour tools: a pixel's colour sample is
// given the class whose reference hue, saturation and intensity lie
// nearest in the respects the class flags choose.
#pragma once

#include <cstdint>

// One pixel's colour as the classifier takes it: the channels 0..1, the
// hue in degrees, its closeness to yellow (60 degrees: 1, 240: 0, 0 and
// 360: 2/3) and to red (0 and 360 degrees: 1, 120: 0), the saturation and
// the value (the largest channel).
struct colour_sample {
  float red, green, blue;
  float hue;
  float hue_yellow;
  float hue_red;
  float saturation;
  float value;
};

// A colour class of the program: the "Things" row it names, four reserved
// words (0) and its reference values, the row's "HY.", "HR.", "S." and "I.".
constexpr int COLOUR_CLASS_LIMIT = 500;
struct colour_class {
  int32_t thing;
  int32_t reserved[4];
  float hue_yellow;
  float hue_red;
  float saturation;
  float intensity;
};
static_assert(sizeof(colour_class) == 36, "a colour class is 36 bytes");

// The index of the class the last classification chose (0 at start).
extern int nearest_colour_index;

// The sample of a pixel of bytes blue, green, red.
colour_sample colour_sample_of_pixel(const unsigned char* pixel);
// The same into a kept sample: a grey colour leaves its hue as it was.
void set_colour_sample(colour_sample* sample, const unsigned char* pixel);
// The sample's hue closeness to yellow and to red from its hue.
void set_hue_closeness(colour_sample* sample);

// The classes laid out for classifying many samples: one array of doubles
// per reference value, so that the distance passes run over plain arrays,
// and the same values as floats for the passes' estimates (three more
// behind the last class, so that four are read at once). Prepared once per
// table, read by every classification.
struct colour_class_table {
  const colour_class* classes;
  int count;  // at most COLOUR_CLASS_LIMIT
  double hue_yellow[COLOUR_CLASS_LIMIT];
  double hue_red[COLOUR_CLASS_LIMIT];
  double saturation[COLOUR_CLASS_LIMIT];
  double intensity[COLOUR_CLASS_LIMIT];
  float estimate_hue_yellow[COLOUR_CLASS_LIMIT + 3];
  float estimate_hue_red[COLOUR_CLASS_LIMIT + 3];
  float estimate_saturation[COLOUR_CLASS_LIMIT + 3];
  float estimate_intensity[COLOUR_CLASS_LIMIT + 3];
};
void prepare_colour_classes(colour_class_table* table, const colour_class* classes, int count);

// The thing of the class nearest to the sample among the count classes
// (the first of equal distances), the sample's value scaled by the run's
// light level (and held below 1). The flags choose the terms: 1 the hue
// closeness to yellow and red, 2 the saturation, 4 the intensity, 8 the
// intensity above the class's only, 16 the intensity a second time, 32
// the closeness to red, 64 the closeness to red above the class's only.
// No classes give 0.
// Also known as `classify_colour` and `match_colour_class`.
int nearest_colour_class(int flags, const colour_sample& sample, const colour_class* classes,
                         int count);
// The same over a prepared table.
int nearest_colour_class(int flags, const colour_sample& sample, const colour_class_table& table);

// The things of count pixels of bytes blue, green, red, three bytes apart,
// into things: each what nearest_colour_class(flags,
// colour_sample_of_pixel(pixel), table) gives, four pixels worked out side
// by side (eight where colour_rows_eight_wide). nearest_colour_index is
// left as the last pixel's classification sets it; indices, where given,
// get each pixel's class index (what nearest_colour_index is after
// classifying it alone).
void classify_colour_pixels(int flags, const unsigned char* pixels, int count,
                            const colour_class_table& table, int32_t* things,
                            int32_t* indices = nullptr);
// The same for count kept samples: each what nearest_colour_class(flags,
// samples[i], table) gives.
void classify_colour_samples(int flags, const colour_sample* samples, int count,
                             const colour_class_table& table, int32_t* things);
// Whether rows of pixels are classified eight side by side, with AVX2, or
// four: set at start to whether the processor has AVX2; either gives the
// same things and indices.
bool colour_rows_can_be_eight_wide();
extern bool colour_rows_eight_wide;
