// Charts that show pictures or layouts in real units get the same number of
// pixels per unit on both axes.
#pragma once

class TRChart;

// Shows the chart and shrinks its width or its height so that both axes
// have the pixels per unit of the denser one; its position and ranges stay.
// A range of 0 on either axis leaves the size as it is.
void chart_equal_scales(TRChart* chart);
