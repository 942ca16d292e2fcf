/*
 * Checks that an rt::Status or rt::Result<int> made from an error reports failure even when its
 * text is empty, while Ok() carries no message.
 */
#include "base/Status.h"

#include <gtest/gtest.h>

namespace {

TEST(StatusTest, AnErrorNeverReadsAsSuccess) {
    const rt::Status failed = rt::Status::Error("cannot write /a/b: No space left on device");
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.message(), "cannot write /a/b: No space left on device");

    const rt::Status silent = rt::Status::Error("");
    EXPECT_FALSE(silent.ok()) << "a failure without a text is still a failure";
    EXPECT_FALSE(silent.message().empty()) << "the log must show something";

    // The Result is built straight from the Status, so the failure has to survive that conversion.
    const rt::Result<int> result = rt::Status::Error("");
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.status().ok());

    EXPECT_TRUE(rt::Status::Ok().ok());
    EXPECT_TRUE(rt::Status::Ok().message().empty());
}

}  // namespace
