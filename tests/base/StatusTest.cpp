/*
 * Pins down the error type that carries a code and a message, and the result type that holds
 * either a value or such an error. The tables check that factories and errno values lead to the
 * right code. The remaining tests guard the corner cases: a failure has some message, added
 * context keeps the code, and a result without a value cannot pass as a success.
 */
#include "base/Status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {
using rt::Status;
using rt::StatusCode;

TEST(Status, EachFactoryMakesAFailureOfItsOwnCodeOnly) {
    const struct {
        Status status;
        StatusCode code;
    } cases[] = {
        {Status::Error("e"), StatusCode::Failed},
        {Status::NotFound("e"), StatusCode::NotFound},
        {Status::Invalid("e"), StatusCode::Invalid},
        {Status::Corrupt("e"), StatusCode::Corrupt},
        {Status::IoError("e"), StatusCode::IoError},
        {Status::NoSpace("e"), StatusCode::NoSpace},
        {Status::Make(StatusCode::Corrupt, "e"), StatusCode::Corrupt},
        // Asking for an "ok" failure still gives a failure.
        {Status::Make(StatusCode::Ok, "e"), StatusCode::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rt::StatusCodeName(c.code));
        const Status& s = c.status;
        EXPECT_FALSE(s.ok());
        EXPECT_EQ(s.code(), c.code);
        EXPECT_EQ(s.message(), "e");
        // Comparing each predicate with the expected code also proves that the predicates of the
        // other codes stay false.
        EXPECT_EQ(s.IsNotFound(), c.code == StatusCode::NotFound);
        EXPECT_EQ(s.IsInvalid(), c.code == StatusCode::Invalid);
        EXPECT_EQ(s.IsCorrupt(), c.code == StatusCode::Corrupt);
        EXPECT_EQ(s.IsIoError(), c.code == StatusCode::IoError);
        EXPECT_EQ(s.IsNoSpace(), c.code == StatusCode::NoSpace);
    }
    const Status ok = Status::Ok();
    EXPECT_TRUE(ok.ok());
    EXPECT_EQ(ok.code(), StatusCode::Ok);
    EXPECT_TRUE(ok.message().empty());
    EXPECT_FALSE(ok.IsNotFound() || ok.IsInvalid() || ok.IsCorrupt() || ok.IsIoError() ||
                 ok.IsNoSpace());
}

TEST(Status, AFailureNeverHasAnEmptyMessage) {
    for (const Status& s : {Status::Error(""), Status::NotFound(""), Status::NoSpace(""),
                            Status::FromErrno(EIO, "")}) {
        EXPECT_FALSE(s.ok());
        // An empty text is replaced by a fixed one, so callers can print or test the message
        // without a special case.
        EXPECT_EQ(s.message(), Status::kNoMessage);
    }
}

TEST(Status, ErrnoMapsToTheCodeCallersActOn) {
    // ENOTDIR means that part of the path is a file, so the target cannot exist and counts as not
    // found. An exhausted quota is treated like a full disk. Other values, including 0, fall to
    // IoError.
    const struct {
        int errnum;
        StatusCode code;
    } cases[] = {
        {ENOENT, StatusCode::NotFound}, {ENOTDIR, StatusCode::NotFound},
        {ENOSPC, StatusCode::NoSpace},  {EDQUOT, StatusCode::NoSpace},
        {EIO, StatusCode::IoError},     {EACCES, StatusCode::IoError},
        {0, StatusCode::IoError},
    };
    for (const auto& c : cases) {
        const Status s = Status::FromErrno(c.errnum, "x");
        EXPECT_EQ(s.code(), c.code) << c.errnum;
        EXPECT_FALSE(s.ok()) << "even errno 0 is a failure once reported as one";
    }
}

TEST(Status, ContextPrefixesTheMessageAndKeepsTheCode) {
    const Status s = Status::NoSpace("disk full").WithContext("saving prefs");
    EXPECT_TRUE(s.IsNoSpace());
    EXPECT_EQ(s.message(), "saving prefs: disk full");
    // Context on a success must not turn it into a failure, so it can be added without checking
    // first.
    EXPECT_TRUE(Status::Ok().WithContext("saving prefs").ok());
    // An empty context adds no separator: the message stays "bad", not ": bad".
    EXPECT_EQ(Status::Corrupt("bad").WithContext("").message(), "bad");
}

TEST(Result, HoldsTheValueOrTheCodedFailure) {
    // Both kinds of result are built by implicit conversion, so a function can return a plain
    // value or a Status.
    const rt::Result<int> value = 7;
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(value.value(), 7);
    EXPECT_TRUE(value.status().ok());

    const rt::Result<int> missing = Status::NotFound("no such key");
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.status().IsNotFound());
    EXPECT_EQ(missing.status().message(), "no such key");
}

TEST(Result, ASuccessWithoutAValueIsAFailure) {
    // There is no string to hand out here, so accepting the Ok would let a caller pass the ok()
    // check and then read a value that was never set.
    const rt::Result<std::string> r = Status::Ok();
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(r.status().ok());
    EXPECT_EQ(r.status().message(), Status::kNoMessage);
}

}  // namespace
