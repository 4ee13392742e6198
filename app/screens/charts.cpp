// Organisation chart look and binding, and flow charts drawn from item and
// link tables.
#include "app/screens/charts.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/screens/screens.h"
#include "app/shell/front.h"
#include "app/shell/trace.h"
#include "app/shell/trace_format.h"

namespace {

// The default node height is the width over 1.618 (not the golden ratio's
// exact 0.6180339887), truncated: 120 gives 74.
constexpr double NODE_HEIGHT_FACTOR = 0.6180469715698392;

// Reads back the callback that setup_org_chart stored as an integer in the chart's Tag. A null
// chart or a Tag of 0 gives null, which both event handlers take as nothing to call.
Org_Chart_FN chart_callback(TdxOrgChart* chart) {
  return chart ? reinterpret_cast<Org_Chart_FN>(chart->Tag) : nullptr;
}

}  // namespace

void setup_org_chart(TdxOrgChart* chart, Org_Chart_FN callback, TImageList* images) {
  if (!chart) return;
  chart->EditMode |= emCenter | emVCenter;
  chart->Zoom = true;
  chart->Color = clWindow;
  chart->Font.Color = clWindowText;
  chart->Font.Size = 10;
  chart->DefaultNodeWidth = 120;
  chart->DefaultNodeHeight = static_cast<int>(chart->DefaultNodeWidth * NODE_HEIGHT_FACTOR);
  chart->IndentY = 15;
  chart->IndentX = 15;
  chart->Clear();
  chart->Images = images;
  chart->Tag = reinterpret_cast<intptr_t>(callback);
  // The handlers capture nothing: they look up front when the event fires and drop the event while
  // there is no main window. The callback is found through the sender's Tag, so charts with
  // different callbacks share the same handlers.
  chart->OnChange = [](TObject* s, TdxOcNode* n) {
    if (front) front->dxOrgChartChange(s, n);
  };
  chart->OnClick = [](TObject* s) {
    if (front) front->dxOrgChartClick(s);
  };
}

void Tfront::dxOrgChartChange(TObject* Sender, TdxOcNode* Node) {
  Org_Chart_FN callback = chart_callback(dynamic_cast<TdxOrgChart*>(Sender));
  if (callback && Node) callback(static_cast<int>(Node->Data));
}

// Reports the node selected at the time of the click, so a click that leaves the selection as it
// was still calls the callback. With no selection nothing is called.
void Tfront::dxOrgChartClick(TObject* Sender) {
  auto* chart = dynamic_cast<TdxOrgChart*>(Sender);
  Org_Chart_FN callback = chart_callback(chart);
  if (callback && chart->Selected()) callback(static_cast<int>(chart->Selected()->Data));
}

// Boxes are made in table order right after Clear, so a box's object index equals its item index;
// the links and fill_flow_chart rely on that. Texts and colours come last, from fill_flow_chart.
void build_flow_chart(TdxFlowChart* chart, const sFlow_Look* look, sFlow_Item* items,
                      int item_count, const sFlow_Link* links, int link_count) {
  if (!chart) return;
  chart->Clear();
  chart->Options &= ~(fcoCanDrag | fcoCanDelete | fcoDelOnClick);
  const int W = chart->Width, H = chart->Height;
  int px = 0, py = 0;
  for (int i = 0; items && i < item_count; ++i) {
    const sFlow_Item& it = items[i];
    int w = it.width * W / 100, h = it.height * H / 100;
    // x = 100 is still the right edge, y = 100 already a step.
    int cx = it.x > 100 ? (it.x - 256) * W / 100 + px : it.x * W / 100;
    // With H = 300 a y of 50 gives 150, and a y of 276 in the next item gives 20 * 300 / 100 + 150
    // = 210. Values from 100 to 255 step upwards. The first box steps from 0, the chart's top
    // edge.
    int cy = it.y >= 100 ? (it.y - 256) * H / 100 + py : it.y * H / 100;
    // The table gives centres while CreateObject is handed the top left corner, so half the size
    // is taken off.
    TdxFcObject* box = chart->CreateObject(cx - w / 2, cy - h / 2, w, h,
                                           static_cast<TdxFcShapeType>(it.shape & 0xFF));
    box->Data = i;
    px = cx;
    py = cy;
  }
  for (int i = 0; links && i < link_count; ++i) {
    const sFlow_Link& l = links[i];
    // An index outside the boxes made gives null instead of reading past Objects.
    auto box = [chart](int n) {
      return n >= 0 && n < chart->ObjectCount() ? chart->Objects[n] : nullptr;
    };
    // A link naming a box this build did not make draws nothing.
    TdxFcConnection* c = chart->CreateConnection(box(l.from), box(l.to),
                                                 static_cast<uint8_t>(l.from_point & 0xFF),
                                                 static_cast<uint8_t>(l.to_point & 0xFF));
    if (!c) continue;
    trace_number("$$$ CREATE OK", i);
    c->Color = l.colour;
    int flags = l.flags & 0xFF;
    if (flags & FLOW_ARROW) {
      c->ArrowDest.ArrowType = fcaArrow;
      c->ArrowDest.Width = 10;
      c->ArrowDest.Height = 10;
    }
    if (flags & FLOW_PEN_2) c->PenWidth = 2;
    if (flags & FLOW_PEN_3) c->PenWidth = 3;
    c->Style = flags & FLOW_CURVED  ? fclCurved
               : flags & FLOW_RECT_H ? fclRectH
               : flags & FLOW_RECT_V ? fclRectV
                                     : fclStraight;
  }
  fill_flow_chart(chart, look, items, item_count);
}

void fill_flow_chart(TdxFlowChart* chart, const sFlow_Look* look, sFlow_Item* items,
                     int item_count) {
  if (!chart || !items) return;
  // The shorter of table and chart sets the limit, so items without a box and boxes without an
  // item are left alone.
  int n = std::min(item_count, chart->ObjectCount());
  for (int i = 0; i < n; ++i) {
    TdxFcObject* box = chart->Objects[i];
    // The table's text need not be terminated within its 80 characters.
    box->Text = String(std::string(items[i].text, strnlen(items[i].text, sizeof items[i].text))).wide();
    box->BkColor = items[i].colour;
    box->HorzTextPos = fchpCenter;
    box->VertTextPos = fcvpCenter;
    if (look && look->font_size != 0) box->Font.Size = look->font_size;
    // update_flow_chart reads this mark to decide whether a refill is due.
    items[i].drawn = 1;
  }
  chart->Repaint();
}

void update_flow_chart(TdxFlowChart* chart, uint8_t flags, const sFlow_Look* look,
                       sFlow_Item* items, int item_count, const sFlow_Link* links,
                       int link_count) {
  if (flags & FLOW_REBUILD) {
    build_flow_chart(chart, look, items, item_count, links, link_count);
    return;
  }
  if (flags & FLOW_REFILL_CHANGED) {
    if (!chart || !items) return;
    int n = std::min(item_count, chart->ObjectCount());
    bool changed = false;
    // One item with drawn at 0 is enough to refill all the boxes, not just that one. Items beyond
    // the chart's boxes are not looked at, since a refill could not mark them.
    for (int i = 0; i < n; ++i) changed = changed || items[i].drawn == 0;
    if (!changed) return;
  }
  fill_flow_chart(chart, look, items, item_count);
}
