/*
 * Checks the JSON texts and topics built for meters and their controls, partly as exact strings
 * and partly by parsing them with Qt. Exact strings pin escaping, key order and spacing; parsing
 * shows that a reader gets the values back. Units tie the parts together: they are read from the
 * catalogue's comments, go into a control's meta and decide the classes that discovery announces.
 * Names with quotes, slashes and Cyrillic letters run through the tests, since quotes matter to
 * JSON and slashes to topics.
 */
#include "trelmo/mqtt/control_meta.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <string>

#include "trelmo/model/catalogue.h"

namespace trelmo {
namespace {

QJsonObject Parsed(const std::string& json) {
    // A parse error is recorded but does not stop the test: the caller then gets an empty object,
    // in which lookups give an empty text or false.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return document.object();
}

// Leaves title and order as ControlInfo sets them; a test that needs them assigns them afterwards.
// Unless told otherwise, the control is a read-only value.
ControlInfo Control(const std::string& meter, const std::string& tag, const std::string& units,
                    ControlType type = ControlType::Value, bool readonly = true) {
    ControlInfo control;
    control.meter = meter;
    control.tag = tag;
    control.units = units;
    control.type = type;
    control.readonly = readonly;
    return control;
}

TEST(JsonText, EscapesQuotesBackslashesAndControlCharacters) {
    EXPECT_EQ(Json_Text("Ввод \"1\"\\2\n\x01"), "\"Ввод \\\"1\\\"\\\\2\\u000a\\u0001\"");
    // The escaped text must also read back as the original, here with a quote, a backslash and a
    // tab.
    EXPECT_EQ(Parsed("{\"t\": " + Json_Text("a\"b\\c\td") + "}").value("t").toString(), "a\"b\\c\td");
}

TEST(ControlMeta, CarriesTypeUnitsTitleAccessAndOrder) {
    ControlInfo control = Control("M", "Psum", "kW");
    control.title = "Мощность \"активная\"";
    control.order = 1;
    // Compared as text, so key order and the blanks after colons and commas count too. The title
    // sits in an object under "ru", with its own quotes escaped.
    EXPECT_EQ(Control_Meta_Json(control),
              "{\"type\": \"value\", \"units\": \"kW\", \"title\": {\"ru\": \"Мощность \\\"активная\\\"\"}, "
              "\"readonly\": true, \"order\": 1}");
    const QJsonObject poll =
        Parsed(Control_Meta_Json(Control("M", "Opros_DEV", "", ControlType::Switch, false)));
    EXPECT_EQ(poll.value("type").toString(), "switch");
    EXPECT_FALSE(poll.value("readonly").toBool());
    EXPECT_EQ(Parsed(Control_Meta_Json(Control("M", "Date_Last_opros", "", ControlType::Text)))
                  .value("type")
                  .toString(),
              "text");

    const QJsonObject device =
        Parsed(Device_Meta_Json({.name = "M", .type = "Ввод", .address = "001", .channel = "10.0.0.5:4001"}));
    EXPECT_EQ(device.value("name").toString(), "M");
    EXPECT_EQ(device.value("type").toString(), "Ввод");
    // toString gives an empty text for a JSON number, so this also requires the address to be a
    // string, which keeps its leading zeros.
    EXPECT_EQ(device.value("address").toString(), "001");
    EXPECT_EQ(device.value("channel").toString(), "10.0.0.5:4001");
}

TEST(CatalogueUnits, ReadsTheUnitOfEveryKindTheCatalogueNames) {
    Catalogue kw;
    // The flag picks kilo units or plain ones: number 1 is in kW with true and in W with false.
    Build_Catalogue(kw, true);
    Catalogue w;
    Build_Catalogue(w, false);
    // The cases hold references, so both catalogues must outlive the table. Numbers 17 and 25 are
    // in Wh even with the flag set, and 0 and 99 give an empty text.
    const struct {
        const Catalogue& catalogue;
        int number;
        const char* units;
    } cases[] = {{kw, 1, "kW"},  {w, 1, "W"},    {kw, 5, "kvar"}, {w, 5, "var"},
                 {kw, 9, "A"},   {kw, 12, "V"},  {kw, 15, "Hz"},  {kw, 16, "kWh"},
                 {kw, 17, "Wh"}, {kw, 25, "Wh"}, {kw, 0, ""},     {kw, 99, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(Catalogue_Units(c.catalogue[c.number].Comment), c.units)
            << c.number << ": " << c.catalogue[c.number].Comment;
}

TEST(SensorClass, FollowsTheUnit) {
    // Energy is a running total, hence total_increasing; momentary quantities are measurements. No
    // unit gives two empty classes, and the discovery text then has no device_class.
    const struct {
        const char* units;
        const char* device_class;
        const char* state_class;
    } cases[] = {{"kWh", "energy", "total_increasing"}, {"Wh", "energy", "total_increasing"},
                 {"kW", "power", "measurement"},        {"W", "power", "measurement"},
                 {"A", "current", "measurement"},       {"V", "voltage", "measurement"},
                 {"Hz", "frequency", "measurement"},    {"", "", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(Sensor_Class(c.units).device_class, c.device_class) << c.units;
        EXPECT_EQ(Sensor_Class(c.units).state_class, c.state_class) << c.units;
    }
}

TEST(Discovery, OneSensorPerControlGroupedByMeterAvailableWithTheStatus) {
    const TopicNames names{"trelmo"};
    // The slash in the name would split a topic into one more level, so it must be encoded in
    // topics while the displayed name keeps it.
    const DeviceInfo device{.name = "Ввод/1", .type = "СЭБ", .address = "001", .channel = "/dev/ttyS0"};
    const ControlInfo energy = Control("Ввод/1", "E_Summ_Tarif_1", "Wh");
    const ControlInfo date = Control("Ввод/1", "Date_Last_opros", "", ControlType::Text);

    const std::string topic = Discovery_Topic("trelmo-host", energy);
    // The prefix is 21 characters and "/config" is 7, so the id cut out below is the topic without
    // those 28.
    EXPECT_EQ(topic.find("homeassistant/sensor/"), 0u);
    EXPECT_EQ(topic.substr(topic.size() - 7), "/config");
    // One level of letters, digits, "_" and "-" only.
    const std::string id = topic.substr(21, topic.size() - 28);
    EXPECT_EQ(id.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-"),
              std::string::npos)
        << id;
    // The topic has to differ by control and by the first argument, otherwise one sensor's config
    // would replace another's.
    EXPECT_NE(Discovery_Topic("trelmo-host", date), topic);
    EXPECT_NE(Discovery_Topic("trelmo-other", energy), topic);

    const QJsonObject config = Parsed(Discovery_Config_Json(names, "trelmo-host", energy, device));
    // The same id serves in the topic and in the config, so both must be built alike.
    EXPECT_EQ(config.value("unique_id").toString().toStdString(), id);
    EXPECT_EQ(config.value("state_topic").toString(), "trelmo/devices/Ввод%2F1/controls/E_Summ_Tarif_1");
    EXPECT_EQ(config.value("device_class").toString(), "energy");
    EXPECT_EQ(config.value("state_class").toString(), "total_increasing");
    EXPECT_EQ(config.value("unit_of_measurement").toString(), "Wh");
    // In Qt a missing array or entry leads to an empty object here, so a config without
    // availability fails the checks instead of crashing.
    const QJsonObject availability = config.value("availability").toArray().at(0).toObject();
    EXPECT_EQ(availability.value("topic").toString(), "trelmo/status");
    EXPECT_EQ(availability.value("payload_not_available").toString(), "offline");
    EXPECT_EQ(config.value("device").toObject().value("name").toString(), "Ввод/1");

    // A control without units must lack these keys altogether, rather than carry empty ones.
    const QJsonObject text = Parsed(Discovery_Config_Json(names, "trelmo-host", date, device));
    EXPECT_FALSE(text.contains("device_class"));
    EXPECT_FALSE(text.contains("unit_of_measurement"));
    // Equal identifiers are what puts both sensors under one device.
    EXPECT_EQ(text.value("device").toObject().value("identifiers"),
              config.value("device").toObject().value("identifiers"));
}

}  // namespace
}  // namespace trelmo
