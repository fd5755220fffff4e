/*
 * Checks that row 2 of the fixture's first screen is all tildes.
 */
#include "support/editor_fixture.h"
namespace quill::testing {
TEST_F(EditorTest, Smoke) { EXPECT_EQ(Row(2), std::string(80, '~')); }
}
