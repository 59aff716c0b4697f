// The search engine against the straight search, its progress and its stop.
#include <gtest/gtest.h>

#include <thread>

#include "counter_search.h"
#include "test_support.h"

namespace quendavir {
namespace {

using testing::Connected;

std::u16string sampleText(std::size_t length, unsigned seed) {
    std::u16string text;
    for (std::size_t i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        text += SystemCodePage().toChar(static_cast<std::uint8_t>(seed >> 16));
    }
    return text;
}

TEST(CounterSearch, EngineAgreesWithTheStraightSearch) {
    Connected connected;
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"", u""},
        {u"x", u""},
        {u"", u"password"},
        {sampleText(50, 1), u"pw"},
        {sampleText(300, 2), u"\u00e9t\u00e9"},
        {sampleText(500, 3), u"a much longer password!"},
        {std::u16string(200, u'\r'), u"breaks"},
    };
    for (const auto& [data, password] : cases) {
        SCOPED_TRACE(data.size());
        const std::string bytes = SystemCodePage().encode(data);
        const std::string pw = SystemCodePage().encode(password, TextRole::Password);
        EXPECT_EQ(detail::FindCounter(pw, bytes, {}), detail::ReferenceFindCounter(data, password, {}));
    }
}

TEST(CounterSearch, ExhaustedSearchRaisesConversionError) {
    Connected connected;
    // 4,000 bytes pass with chance (252/256)^4000, about 1e-27: no counter below 50 does.
    const std::u16string data = sampleText(4000, 4);
    const std::string bytes = SystemCodePage().encode(data);
    std::uint64_t last = 0;
    SearchControl control;
    control.progress = [&](std::uint64_t tried) { last = tried; };
    EXPECT_THROW(detail::FindCounter("pw", bytes, control, 50), ConversionError);
    EXPECT_EQ(last, 50u);
    EXPECT_THROW(detail::ReferenceFindCounter(data, u"pw", {}, 50), ConversionError);
}

TEST(CounterSearch, StopRequestCancelsALongSearchAndProgressRises) {
    Connected connected;
    const std::u16string data = sampleText(5000, 5);  // would run through every counter
    std::stop_source stop;
    std::vector<std::uint64_t> reports;
    SearchControl control;
    control.stop = stop.get_token();
    control.progress = [&](std::uint64_t tried) {
        reports.push_back(tried);
        if (reports.size() == 3) stop.request_stop();
    };
    EXPECT_THROW(EncryptData(data, u"pw", control), SearchCancelled);
    ASSERT_GE(reports.size(), 3u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_GT(reports.back(), 0u);
}

}  // namespace
}  // namespace quendavir
