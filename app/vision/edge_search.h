// The edge searches of the measurement tools over one find's rectangle:
// the enclosed dark pixels of Font_Locate, the preferred edge of
// Gross_Locate, the edge points of the Locate family (a coarse stage every
// 5 pixels, a fine one to the pixel) and the cross profile of Hist_Width.
//
// Every search samples the picture along scan lines across the find (from
// local (0, p) to local (depth, p)) by the rules of find_services.h and
// leaves what it finds in the work areas below, which the calling tool
// reads straight after the call. Property 7 is the polarity text ("L..."
// falling values only, "D..." rising only, anything else both); property 8
// the weight option of the Locate family (option 1 takes the first edge)
// or the contrast of Gross_Locate; property 9 the contrast of the Locate
// family and of Font_Locate or the preference text of Gross_Locate.
#pragma once

#include "app/vision/anchor_signature.h"
#include "app/vision/find_services.h"
#include "shared/ring_buffer.h"

// A property value as a whole number, truncated toward zero; values beyond
// the range of whole numbers are held at its ends (+-2,000,000,000), no
// number is 0. Every search and tool converts its reals through it.
int trunc_value(double v);

// The sample values along the current scan line by sample index; -1 marks
// an index without a sample. A search writes only the indexes it visits.
extern int line_samples[SEARCH_LIMIT];

// The edge points: copies of their scan line's start transform with the
// point in the translation, in the order found; a full buffer drops
// further points.
constexpr int EDGE_POINT_CAPACITY = 900;
extern S0buffer tx_FI_PTS;
// The number of points after pass 0 (the width), pass 1 (the end-minus
// extension) and pass 2 (the end-plus extension) of collect_edge_points.
// Also known as `find_pass_ends`.
extern int edge_pass_ends[3];
// The picture position of edge point i (0 the oldest); an empty point
// outside the buffer.
sPoint find_edge_point(int i);

// The cross profile of Hist_Width: grown to the length asked, never
// shrunk. cross_profile_length is the number of entries the last profile
// computed (the entries whose lines can reach the picture; the mean of a
// line beyond them is 0).
extern double* cross_profile;
extern int cross_profile_capacity;
extern int cross_profile_length;

// The noise of the ground under the tile levels: three times the spread of
// the samples above their tiles' levels (the 84th percentile of every full
// tile's samples less its level, taken over all of them). Camera noise puts
// a pixel that far below its level by chance alone about once in a
// thousand, where the bare contrast of a step or two lets half of a noisy
// ground through. 0 on a clean or clipped ground.
extern int32_t tile_noise;
// Sets tile_noise from the tile levels just made.
void make_tile_noise();

// Font_Locate's count on the scan line at width position p: a sample
// darker than its tile's level by the contrast (property 9, at least 1) or
// by the tile's noise where that is more, with a pixel at least that light
// within 44 pixels in each of the four picture directions, goes into the
// three histograms. Needs the tile levels and their noise.
// Also known as `scan_dark_feature_line`.
void count_enclosed_dark_pixels_on_line(const image_context* image, const mez_find* find,
                                        int number, int p, int marks, mez_program* program,
                                        int step);
// Gross_Locate's scan line at p: nearest pixels every 2 pixels, an edge
// confirmed by the two samples after it, chosen by the preference
// ("Later", "Earlier" or the strongest); adds at most one edge point.
void find_preferred_edge_on_line(const image_context* image, const mez_find* find, int number,
                                 int p, mez_program* program);
// The edge points of the find: its frame drawn, values 18 and 19 cleared,
// the tools' curve fit reset, then about a hundred scan lines along the
// width and one a pixel along each extension of 2 pixels or more. With
// refine_turned, the point of a turned scan line lies where its step
// crosses the middle of the levels beside it, between the samples.
// Also known as `collect_find_edges` and `scan_find_edges`.
// Its found points are `find_edge_points`, the ring "tx_FI_PTS".
void collect_edge_points(const image_context* image, mez_find* find, int number,
                         mez_program* program, bool refine_turned = false);
// One scan line of collect_edge_points at width position p.
// Also known as `scan_edge_line`.
void find_edge_on_line(const image_context* image, const mez_find* find, int number, int p,
                       mez_program* program);
// Hist_Width's profile: entry i the mean brightness of the line along the
// width at depth offset i x step, for trunc(depth / step) entries (a step
// of 0 or less counts as 1; 2 entries or fewer compute nothing).
// Also known as `build_depth_profile`.
void build_cross_profile(const image_context* image, mez_find* find, int number, double step,
                         mez_program* program);
// The mean bilinear brightness along the line from local (q, 0) to local
// (q, width), sampled step pixels apart inside the inner area; 0 when no
// sample lies inside.
double mean_brightness_along_line(const image_context* image, const mez_find* find, double q,
                                  double step);
