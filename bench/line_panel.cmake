# One line panel's refresh on the offscreen platform, on the palletising
# runtime tests' small cell.
link_test_cell(line_panel)
