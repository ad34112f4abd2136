// The error box's text and the guard around event handlers.
#include "ErrorBox.h"
#include "GuiFixture.h"

#include <new>

namespace {

TEST(ErrorBox, FullStopWhenTheLastCharacterSortsAfterIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"位图图像无效", "位图图像无效."},
        {"JPEG 错误 #42", "JPEG 错误 #42."},
        {"未知图片文件扩展(.png)", "未知图片文件扩展(.png)"},  // ')' is 0x29
        {"无法打开文件 /tmp/a.bmp", "无法打开文件 /tmp/a.bmp."},
        {"done.", "done."},
        {"stop!", "stop!"},
        {"dash-", "dash-"},      // 0x2D, just before the full stop
        {"slash/", "slash/."},   // 0x2F, just after it
        {"trailing ", "trailing "},
        {"图。", "图。."},       // U+3002 sorts after "." like every CJK character
        {"face 😀", "face 😀."},  // a surrogate pair in UTF-16 ends in a low surrogate
    };
    for (const auto& [message, shown] : cases) EXPECT_EQ(ErrorBoxText(message), shown) << message;
}

TEST(ErrorBox, GuardReportsEveryExceptionAndReturns) {
    TRecordedErrors errors;
    IErrorReporter* previous = SetErrorReporter(&errors);
    int state = 1;
    Guarded([&] {
        state = 2;
        throw EVelumioError("无法创建文件 x.jpg");
    });
    Guarded([] { throw std::bad_alloc(); });
    Guarded([&] { state = 3; });
    SetErrorReporter(previous);
    EXPECT_EQ(state, 3);
    ASSERT_EQ(errors.Messages.size(), 2u);
    EXPECT_EQ(errors.Messages[0], "无法创建文件 x.jpg.");
    EXPECT_EQ(errors.Messages[1], ErrorBoxText(std::bad_alloc().what()));
}

}  // namespace
