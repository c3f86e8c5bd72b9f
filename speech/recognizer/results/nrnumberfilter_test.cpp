// The number filter: merge spans summed, empty sums deleted with their tags, and an unclosed
// span left as it stands.
#include "results/nrnumberfilter.h"

#include <gtest/gtest.h>

#include "base/nerror_test_util.h"

namespace {

// Spans are passed straight to the filter, with or without a score behind them, since it looks at
// nothing but the tags.
TEST(NRNumberFilter, ReplacesEachSpanByTheSumOfItsPositiveNumbers) {
    struct Case {
        char const* pcIn;
        char const* pcOut;
    };
    // In the second case the fields are "1 0 0", some blanks, 5, x7 and -2; just 100 and 5 count,
    // giving 105. The third has no positive field, so the spaces on both sides of the span remain.
    const Case cases[] = {
        {"call <process_func=merge_and_addv1>20 + 3</process> [5.10]", "call 23 [5.10]"},
        {"a <process_func=merge_and_addv1>1 0 0++ +5 + x7 + -2</process> b [1.00]\n", "a 105 b [1.00]\n"},
        {"a <process_func=merge_and_addv1>0 + -4 + x</process> b [1.00]\n", "a  b [1.00]\n"},
        {"<process_func=merge_and_addv1></process>", ""},
        {"<process_func=merge_and_addv1>2+2</process>\n<process_func=merge_and_addv1>30+1</process>x "
         "[0.00]\n",
         "4\n31x [0.00]\n"},
        {"<process_func=merge_and_addv1>1+1</process> <process_func=merge_and_addv1>7 [1.00]\n",
         "2 <process_func=merge_and_addv1>7 [1.00]\n"},
        {"no tags [3.00]\n", "no tags [3.00]\n"},
        {"", ""},
    };
    NRNumberFilter filter;
    // This is the empty base version; the number filter has no options to read.
    filter.initialize();
    for (Case const& c : cases)
        EXPECT_EQ(Text(filter.process(c.pcIn)), c.pcOut) << c.pcIn;
}

}  // namespace
