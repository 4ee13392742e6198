# The trigger and exit poll on the real front page and the simulated board,
# built from the test cell of the palletising tests (offscreen).
link_test_cell(trigger_poll_bench)
