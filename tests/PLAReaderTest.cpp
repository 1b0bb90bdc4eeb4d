#include <gtest/gtest.h>

#include <sstream>

#include "Kernel/Exceptions.h"
#include "Kernel/PLAFile.h"
#include "Support/TestSupport.h"

namespace kaon {
namespace {

TEST(PLAReader, ReadsSmallFile) {
    const PLA p = test::makePLA(".i 3\n.o 2\n1-0 10\n0-- 01\n.e\n");
    EXPECT_EQ(p.nInputs, 3u);
    EXPECT_EQ(p.nOutputs, 2u);
    EXPECT_EQ(p.type.toString(), "fd");
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p.Terms().front().getOM(), "1~");
}

}  // namespace
}  // namespace kaon
