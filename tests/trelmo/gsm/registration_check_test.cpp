/*
 * Checks how an answer to AT+CREG? becomes a status text and at which times of day the
 * registration check falls due. Both functions are called directly with literal answers and times,
 * so no modem or clock takes part.
 */
#include "trelmo/gsm/registration_check.h"

#include <gtest/gtest.h>

#include "platform/datetime/ole_date.h"

namespace trelmo {
namespace {

TEST(RegistrationCheck, StateTexts) {
    const struct {
        const char* answer;
        // Empty when no known state can be read: state 7, nothing after the comma, or no +CREG in
        // the answer.
        std::optional<std::string> text;
    } cases[] = {
        {"AT+CREG?\r\r\n+CREG: 0,5\r\n\r\nOK\r\n", "GSM-модем зарегистрирован, роуминг"},
        {"\r\n+CREG: 0,0\r\nOK", "GSM-модем не зарегистрирован и не пытается искать сигнал базовой станции"},
        {"+CREG: 0,1", "GSM-модем зарегистрирован в домашней сети"},
        {"+CREG: 0,2", "GSM-модем не зарегистрирован, но пытается найти сигнал базовой станции"},
        {"+CREG: 0,3", "В регистрации GSM-модему отказано"},
        {"+CREG: 1,4", "GSM-модем. Ситуация не определена"},
        {"+CREG: 0,7", std::nullopt},
        {"+CREG: 0,", std::nullopt},
        {"+CREG:1", "GSM-модем зарегистрирован в домашней сети"},
        {"ERROR", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Registration_Text(c.answer), c.text) << c.answer;
}

TEST(RegistrationCheck, DueInTheFirstFifteenSecondsOfEveryThirdMinute) {
    const auto at = [](int minute, int second) {
        return Registration_Due(*platform::EncodeDateTime({2024, 3, 5, 10, minute, second, 0}));
    };
    // Minute 3 is a multiple of 3, but second 20 is past the window; second 15 below is still
    // inside it.
    EXPECT_FALSE(at(3, 20));
    EXPECT_TRUE(at(6, 5));
    EXPECT_TRUE(at(0, 15));
    EXPECT_FALSE(at(7, 0));
}

}  // namespace
}  // namespace trelmo
