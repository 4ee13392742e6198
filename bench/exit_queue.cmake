# The exit queue display on the real front page, built from the test cell
# of the palletising tests (offscreen).
link_test_cell(exit_queue)
