// The system's look for organisation charts, bound to a selection callback,
// and flow charts drawn from two plain tables a screen fills: boxes placed
// in percent of the chart, and the connections between them.
#pragma once

#include <cstdint>

#include "platform/vcl/chart_controls.h"

// Called with the data of the chosen node of an organisation chart; the
// result is ignored.
using Org_Chart_FN = int (*)(int data);

// One box of a flow chart.
struct sFlow_Item {
  // Centre. x 0 to 100 and y 0 to 99: percent of the chart's width or height
  // from its left or top edge. Above those (x > 100, y >= 100): a step of
  // (value - 256) percent from the previous box's centre, so 256 stays put.
  int32_t x;
  int32_t y;
  int32_t width;   // percent of the chart's width
  int32_t height;  // percent of the chart's height
  int32_t colour;  // background colour
  int32_t shape;   // low byte: a TdxFcShapeType
  char text[80];
  char text2[80];  // not drawn
  // 1 once the box's text, colour and font were given to the chart; a screen
  // clears it when it changes the box.
  int32_t drawn;
};

// One connection between two boxes.
struct sFlow_Link {
  int32_t from;        // index of the source box
  int32_t to;          // index of the destination box
  int32_t from_point;  // low byte: connection point of the source box
  int32_t to_point;    // low byte: connection point of the destination box
  int32_t colour;
  // Low byte: FLOW_ARROW, FLOW_PEN_2, FLOW_PEN_3 and one line style.
  int32_t flags;
};

constexpr int32_t FLOW_ARROW = 0x1;       // an arrow at the destination end
constexpr int32_t FLOW_PEN_2 = 0x2;       // pen width 2
constexpr int32_t FLOW_PEN_3 = 0x4;       // pen width 3 (wins over 2)
constexpr int32_t FLOW_CURVED = 0x8;      // the first style bit set decides
constexpr int32_t FLOW_RECT_H = 0x10;     // rectangular, starting horizontally
constexpr int32_t FLOW_RECT_V = 0x20;     // rectangular, starting vertically

// The look of a flow chart: the font size of the boxes' texts, 0 keeping
// the chart's own.
struct sFlow_Look {
  int32_t font_size;
};

constexpr uint8_t FLOW_REBUILD = 0x1;
constexpr uint8_t FLOW_REFILL_CHANGED = 0x2;

// Gives the chart the system's look (window colours, font 10, nodes of
// 120 by 74 pixels, indents 15), clears it, sets its images and keeps the
// callback in its Tag; its change and click events go to the main window's
// dxOrgChartChange and dxOrgChartClick, which call the callback.
void setup_org_chart(TdxOrgChart* chart, Org_Chart_FN callback, TImageList* images);

// Clears the chart and draws the boxes and connections anew.
void build_flow_chart(TdxFlowChart* chart, const sFlow_Look* look, sFlow_Item* items,
                      int item_count, const sFlow_Link* links, int link_count);
// Gives the existing boxes their texts, colours and font again.
void fill_flow_chart(TdxFlowChart* chart, const sFlow_Look* look, sFlow_Item* items,
                     int item_count);
// FLOW_REBUILD rebuilds; else FLOW_REFILL_CHANGED refills only when some box
// is not drawn; without either it refills.
void update_flow_chart(TdxFlowChart* chart, uint8_t flags, const sFlow_Look* look,
                       sFlow_Item* items, int item_count, const sFlow_Link* links,
                       int link_count);
