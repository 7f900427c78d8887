// One golden text per message kind, in the member order the writers fix.
#include <clocale>
#include <locale>
#include <typeinfo>

#include <gtest/gtest.h>

#include "core/Exceptions.hpp"
#include "core/services/FixedTimeProvider.hpp"
#include "devicedata/identity/DeviceEntry.hpp"
#include "devicedata/messages/CollectionMessages.hpp"
#include "devicedata/messages/DeviceMessageBatch.hpp"
#include "devicedata/messages/EndpointMessages.hpp"
#include "devicedata/messages/NetworkMessages.hpp"
#include "support/core/Utc.hpp"

using namespace Varnok;
using namespace Varnok::Devices::Messages;
using Varnok::Devices::Model::DeviceEntry;

namespace {

// A macro and not a constant, because adjacent string literals are joined at compile time. It has
// to stand between two raw literals; inside one it would be the plain letter D. The text has seven
// fraction digits and a Z for UTC, the form in which the writers give UTC dates.
#define D "2024-03-05T06:07:08.0000000Z"

// One row of the table. The reference to type_info stays valid because such objects live until the
// program ends.
struct Golden {
    const char* kind;
    const std::type_info& record;
    const char* text;
};

// Each text serves as both input and expected output, so it must be exactly what dump() gives: no
// spaces, and members in the writer's order. Optional members left unset are absent, as the second
// flow in device_flows shows, while its count of 0 and its estimated flag are written. Status
// values add up: EndpointTamper is 2 and EndpointLeak is 16, so the two together give 18.
const Golden Kinds[] = {
    {"endpoint_create", typeid(EndpointCreate), R"({"type":"endpoint_create"})"},
    {"endpoint_config_create", typeid(EndpointConfigCreate),
     R"({"type":"endpoint_config_create","aggregation_seconds":900,"communication_seconds":3600,"timeslot":2,)"
     R"("timeslots":{"weekday":[1,2],"weekend":[3]},"retry_seconds":60,"firmware_version":"1.2",)"
     R"("hardware_version":"B","cell_type":"LTE-M","cell_carrier":"Carrier","cell_imei":"35","cell_iccid":"89",)"
     R"("product_code":"PC","status":"Active","modem_model":"M1","modem_firmware":"MF","connector_type":"C",)"
     R"("start_date":")" D R"(","input_config":"IC","communication_security":"TLS","wired_interface":"W",)"
     R"("second_carrier":true,"is_activation":false})"},
    {"endpoint_config_archive", typeid(EndpointConfigArchive),
     R"({"type":"endpoint_config_archive","end_date":")" D R"("})"},
    {"endpoint_config_update", typeid(EndpointConfigUpdate),
     R"({"type":"endpoint_config_update","aggregation_seconds":900,"timeslots":{"weekday":[],"weekend":[4]},)"
     R"("firmware_version":"1.3","communication_security":"TLS","wired_interface":"W"})"},
    {"endpoint_migration_message", typeid(EndpointMigrationMessage),
     R"({"type":"endpoint_migration_message","endpoint_type_id":7,"communication_seconds":600})"},
    {"reader_comments_received", typeid(ReaderCommentsReceived),
     R"({"type":"reader_comments_received","comment":"dog","commentDate":")" D
     R"(","codes":"A1,'B,2',C","loggedBy":"tech","skipped":true,"date":")" D R"(","high_low_status":"H"})"},
    {"device_flows", typeid(DeviceFlows),
     R"({"type":"device_flows","flows":[{"from_date":")" D R"(","date_read":")" D
     R"(","pulse_delta":5,"start_pulse_count":10,"total_pulse_count":15,"estimated":false,"type":"F"},)"
     R"({"date_read":")" D R"(","total_pulse_count":0,"estimated":true}]})"},
    {"endpoint_exception_begin", typeid(EndpointExceptionBegin),
     R"({"type":"endpoint_exception_begin","date":")" D R"(","name":"EndpointLeak","value":16})"},
    {"endpoint_exception_end", typeid(EndpointExceptionEnd),
     R"({"type":"endpoint_exception_end","start_date":")" D R"(","date":")" D R"(","name":"EndpointLeak","value":16})"},
    {"endpoint_exception_latest", typeid(EndpointExceptionLatest),
     R"({"type":"endpoint_exception_latest","date":")" D R"(","status":"EndpointTamper|EndpointLeak","value":18})"},
    {"endpoint_exception_transition", typeid(EndpointExceptionTransition),
     R"({"type":"endpoint_exception_transition","start_date":")" D R"(","end_date":")" D
     R"(","name":"EndpointTamper","value":2})"},
    {"endpoint_firmware_version", typeid(EndpointFirmwareVersion),
     R"({"type":"endpoint_firmware_version","version":"2.0","who":"tech"})"},
    {"device_reads", typeid(DeviceReads),
     R"({"type":"device_reads","reads":[{"date":")" D R"(","status":"EndpointLeak","value":"1234","type":"R"}]})"},
    {"collection_cancelled", typeid(CollectionCancelled),
     R"({"type":"collection_cancelled","date":")" D R"(","who":"tech"})"},
    {"collection_skipped", typeid(CollectionSkipped),
     R"({"type":"collection_skipped","date":")" D R"(","who":"tech","reason":"dog"})"},
    {"device_message_received", typeid(DeviceMessageReceived),
     R"({"type":"device_message_received","received_through":"gw","received_on":")" D
     R"(","signal_strength":-90,"signal_power":-100,"signal_quality":-9.5,"battery_level":3.6,"temperature":21.25,)"
     R"("cell_type":"LTE","channel":3,"network_operator":"Op"})"},
    {"encoder_changed", typeid(EncoderChanged),
     R"({"type":"encoder_changed","serial_number":"E1","reading":"0001","date":")" D
     R"(","dials":6,"meter_type":"T","meter_model":"M","meter_size":0.625,"meter_units":"GAL",)"
     R"("meter_resolution":0.1,"generation":2,"previous_serial_number":"E0","previous_meter_type":"T0"})"},
    {"gateway_connected", typeid(GatewayConnected),
     R"({"type":"gateway_connected","version":"1","remotePort":"5000","backhaulType":"Lan","note":"n",)"
     R"("uptime":4000000000,"osVersion":"os","radioReceivers":[{"identifier":"r1","mac":"00:11",)"
     R"("hardwareVersion":"h","firmwareVersion":"f","frequency":"915","connectionType":"usb","productCode":"p",)"
     R"("techType":"t"}]})"},
    {"gateway_connecting", typeid(GatewayConnecting), R"({"type":"gateway_connecting","note":"n"})"},
    {"gateway_disconnected", typeid(GatewayDisconnected), R"({"type":"gateway_disconnected","note":"n"})"},
    {"valve_update", typeid(ValveUpdate),
     R"({"type":"valve_update","serial_number":"V1","version":"1","position":2,"battery_usage":3,)"
     R"("stroke_count":4,"status":5,"maintenance_interval":6,"movement_time":")" D
     R"(","unexpected_flow_detected":true})"},
    {"valve_movement", typeid(ValveMovement),
     R"({"type":"valve_movement","serial_number":"V1","position":0,"battery_usage":0,"stroke_count":0,)"
     R"("status":0,"maintenance_interval":0})"},
    {"valve_removal", typeid(ValveRemoval), R"({"type":"valve_removal","serial_number":"V1"})"},
    {"valve_unexpected_flow", typeid(ValveUnexpectedFlow),
     R"({"type":"valve_unexpected_flow","unexpected_flow_detected":true})"},
    {"endpoint_magnetic_configuration", typeid(EndpointMagneticConfiguration),
     R"({"type":"endpoint_magnetic_configuration","input_configuration":1,"v_factor_param":2,)"
     R"("min_v_factor_param":3,"min_v_param":4,"h_factor_param":5,"min_h_factor_param":6,"min_h_param":7,)"
     R"("channels":[{"current_time":4294967295,"sensor_history_count":1,"historical_high":2,"historical_low":-3,)"
     R"("current_high":4,"current_low":5,"current_trigger":6,"current_valid":7,"current_hysteresis":8}]})"},
    {"mobile_interval_data_extraction", typeid(MobileIntervalDataExtraction),
     R"({"type":"mobile_interval_data_extraction","extraction_date":")" D R"(","reads":[{"date":")" D
     R"(","value":100,"consumption":5,"exceptions":"EndpointLeak"}]})"},
    {"device_command_failed", typeid(DeviceCommandFailed),
     R"({"type":"device_command_failed","issued_on":")" D R"(","parameters":[{"key":"k","value":"v"}]})"},
    {"device_sensor_values", typeid(DeviceSensorValues),
     R"({"type":"device_sensor_values","persist":false,"measuring":"pressure","values":[{"timestamp":")" D
     R"(","min":1.5,"max":2.5,"average":2.0,"value":2.25}]})"},
    {"device_latest_read", typeid(DeviceLatestRead),
     R"({"type":"device_latest_read","date":")" D R"(","status":"NoStatus","value":"77"})"},
    {"device_event", typeid(DeviceEvent),
     R"({"type":"device_event","start_date":")" D R"(","end_date":")" D
     R"(","name":"burst","stats_min":1.0,"stats_max":9.0,"stats_average":4.5,"stats_value":3.0,"value":"v"})"},
};

// Wraps messages in the envelope exactly as ToJsonText writes it, so the result can be used as
// input and as expected text. Several messages can be passed as one string with commas between
// them.
std::string Batch(const std::string& messages) {
    return R"({"deviceId":"Pelagon.Endpoint.1","version":"1.1","receivedOn":")" D R"(","messages":[)" + messages + "]}";
}

// Reads a message and writes it again. The result equals Batch(message) when nothing was dropped,
// defaulted or converted on the way.
std::string RoundTrip(const std::string& message) {
    return DeviceMessageBatch::FromJsonText(Batch(message)).ToJsonText();
}

}  // namespace

// Takes each row through reading, the type of the object created and writing. The two counts at
// the end tie the table to the registered creators, so a new kind needs a row here as well as a
// creator.
TEST(MessageKinds, EveryReadableKindReadsAndWritesItsGoldenText) {
    std::size_t readable = 0;
    for (const auto& golden : Kinds) {
        const auto batch = DeviceMessageBatch::FromJsonText(Batch(golden.text));
        ASSERT_EQ(batch.messages.size(), 1u) << golden.kind;
        // Bound as a reference to the object, so that typeid reports the class actually created
        // and not the base class.
        const auto& message = *batch.messages[0];
        EXPECT_EQ(typeid(message), golden.record) << golden.kind;
        EXPECT_EQ(message.type, golden.kind);
        EXPECT_EQ(message.ToJson().dump(), golden.text) << golden.kind;
        EXPECT_TRUE(DeviceMessageBatch::messageCreators().ContainsStoredKey(std::string(golden.kind)));
        ++readable;
    }
    // Every kind of the table but the read batch, which cannot be read.
    EXPECT_EQ(readable, 30u);
    EXPECT_EQ(DeviceMessageBatch::messageCreators().Count(), 31);
}

// Fills a read batch, checks its text, then feeds that same text back and expects a refusal. The
// batch is then turned into its external form, which has fewer members and some other names.
TEST(MessageKinds, ReadBatchIsWrittenButNeverRead) {
    DeviceReadBatch batch;
    batch.device = "Pelagon.Endpoint.1";
    batch.gateway_serial_number = "G";
    batch.SignalStrength = -80;
    batch.meter_uuid = "m";
    batch.register_number = "1";
    batch.crevin_uuid = "c";
    batch.account_uuid = "au";
    batch.account_id = "a";
    batch.service_id = "s";
    batch.service_type = "st";
    batch.location_uuid = "lu";
    batch.location_id = "l";
    batch.utility_uuid = "u";
    batch.received_on = Testing::Utc(2024, 3, 5, 6, 7, 8);
    batch.forward_queue = "q";
    batch.captured_by = "tech";
    batch.unable_to_collect = false;
    batch.is_fixed = true;
    batch.comment = "c";
    batch.comment_date = Testing::Utc(2024, 3, 5, 6, 7, 8);
    batch.codes = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"A1"});
    batch.meter_read_multiplier = 0.5;
    batch.reading_units = "GAL";
    // The list of reads exists from construction, so it can be added to at once; codes, flow and
    // exceptions have to be created first.
    batch.reads->emplace_back();
    batch.reads->back().value = "1234";
    batch.reads->back().date = Testing::Utc(2024, 3, 5, 6, 7, 8);
    // One default flow shows how unset values are written: zeros for the counts and year 1 for the
    // dates, without a Z because they are not marked as UTC.
    batch.flow = std::make_shared<std::vector<FlowRead>>(1);
    // An exception with nothing set is written as an empty object, so the list keeps its length.
    batch.exceptions.emplace(1);
    const char* expected =
        R"({"type":"device_reads_received","device":"Pelagon.Endpoint.1","gateway_serial_number":"G",)"
        R"("SignalStrength":-80,"meter_uuid":"m","register_number":"1","crevin_uuid":"c","account_uuid":"au",)"
        R"("account_id":"a","service_id":"s","service_type":"st","location_uuid":"lu","location_id":"l",)"
        R"("utility_uuid":"u","received_on":")" D R"(","forward_queue":"q","captured_by":"tech",)"
        R"("unable_to_collect":false,"is_fixed":true,"comment":"c","comment_date":")" D
        R"(","codes":["A1"],"meter_read_multiplier":0.5,"reading_units":"GAL","reads":[{"value":"1234","date":")" D
        R"(","status":""}],"flow":[{"from_date":"0001-01-01T00:00:00.0000000","date_read":)"
        R"("0001-01-01T00:00:00.0000000","pulse_delta":0,"start_pulse_count":0,"total_pulse_count":0}],)"
        R"("exceptions":[{}]})";
    EXPECT_EQ(batch.ToJson().dump(), expected);
    try {
        // The exception must come from this call. If reading succeeds, ADD_FAILURE reports it,
        // since the catch block would never run.
        DeviceMessageBatch::FromJsonText(Batch(expected));
        ADD_FAILURE();
    } catch (const NotSupportedException& e) {
        EXPECT_EQ(e.Message(), "We currently do not support processing these messages from a batch");
    }

    // Equality of shared pointers compares addresses, so these two checks mean that the external
    // batch shares the lists with its source. A change made through one is seen through the other.
    const ExternalDeviceReadBatch external(batch);
    EXPECT_EQ(external.codes, batch.codes);
    EXPECT_EQ(external.flow, batch.flow);
    // The multiplier 0.5 is written as reading_resolution, and 1234 * 0.5 gives the resolved value
    // "617" next to the raw one. The gateway, signal, queue, uuid and exception members do not
    // appear in this form.
    EXPECT_EQ(external.ToJson().dump(),
              R"({"device":"Pelagon.Endpoint.1","account_id":"a","location_id":"l","service_id":"s",)"
              R"("service_type":"st","reading_resolution":0.5,"reading_units":"GAL","received_on":")" D
              R"(","captured_by":"tech","unable_to_collect":false,"comment":"c","comment_date":")" D
              R"(","codes":["A1"],"reads":[{"value":"1234","resolved":"617","date":")" D
              R"(","status":""}],"flow":[{"from_date":"0001-01-01T00:00:00.0000000","date_read":)"
              R"("0001-01-01T00:00:00.0000000","pulse_delta":0,"start_pulse_count":0,"total_pulse_count":0}]})");

    // With these two values the external batch has no resolution, and its read keeps the raw value
    // without a resolved one.
    batch.meter_uuid = "0";
    batch.meter_read_multiplier = 10;
    const ExternalDeviceReadBatch unresolved(batch);
    EXPECT_FALSE(unresolved.reading_resolution);
    EXPECT_FALSE(unresolved.reads->at(0).resolved);
    // A batch without a list of reads cannot be converted, unlike one whose list is empty but
    // present.
    batch.reads.reset();
    EXPECT_THROW(ExternalDeviceReadBatch{batch}, ArgumentNullException);
}

namespace {
// A decimal comma and digit grouping, as a process locale may have them.
struct CommaNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The string holds one character with the value 3, not the digit: groups of three, repeated to
    // the left. Under this facet a stream would write 1234.5 as 1.234,5.
    std::string do_grouping() const override { return "\3"; }
};
}  // namespace

// Runs the conversions under a global locale with swapped separators. A conversion that used the
// global locale would give "4,5" where "4.5" is expected.
TEST(MessageKinds, ResolvedValuesAreCultureInvariant) {
    // The new locale owns the facet and deletes it with its last copy, so there is no delete here.
    // The previous global locale is kept because the change affects the whole process, and it is
    // put back on the last line.
    const auto previous = std::locale::global(std::locale(std::locale::classic(), new CommaNumbers));
    struct Case {
        const char* value;
        double resolution;
        const char* resolved;
    };
    // The comma in "1,500" groups thousands, so doubling it gives 3000 and not 3. A text that is
    // not a number resolves to an empty text. Very large and very small results take an exponent
    // of at least two digits, as in 2E+15 and 1E-06, while 0.0001 is still written in full.
    const Case cases[] = {{"1234", 0.5, "617"},    {"1.5", 3, "4.5"},    {"x", 2, ""},
                          {"1,500", 2, "3000"},    {"2", 1e15, "2E+15"}, {"1", 1e-6, "1E-06"},
                          {"1", 0.0001, "0.0001"}, {"-3", 0.25, "-0.75"}};
    for (const auto& c : cases) {
        ProfileRead read;
        read.value = c.value;
        EXPECT_EQ(ExternalProfileRead(read, c.resolution).resolved, c.resolved) << c.value;
    }
    // Dates parsed from text likewise.
    const auto message = DeviceMessageBatch::FromJsonText(
        Batch(R"({"type":"device_message_received","received_on":"03/05/2024 06:07:08"})"));
    // The month comes first, so 03/05 is 5 March and not 3 May. Casting to a reference throws if
    // the message is of another kind, so a wrong type cannot pass unnoticed.
    EXPECT_EQ(dynamic_cast<const DeviceMessageReceived&>(*message.messages[0]).received_on,
              DateTime(2024, 3, 5, 6, 7, 8));
    std::locale::global(previous);
}

// Pairs of input and output where the two differ or where an absent member matters. Leniency
// depends on the kind and the member, so a rule shown here for one message must not be assumed for
// another.
TEST(MessageKinds, ReadingRules) {
    // Reader codes: an array joined, quoting items that hold a comma.
    EXPECT_EQ(RoundTrip(R"({"type":"reader_comments_received","codes":["A1","B,2","C"]})"),
              Batch(R"({"type":"reader_comments_received","codes":"A1,'B,2',C","skipped":false})"));
    // A comment date that cannot be parsed is dropped and the message survives. The date of
    // encoder_changed is stricter: there, bad text fails the batch.
    EXPECT_EQ(RoundTrip(R"({"type":"reader_comments_received","codes":"X","commentDate":"not a date"})"),
              Batch(R"({"type":"reader_comments_received","codes":"X","skipped":false})"));
    // A configuration without time slots writes two empty lists.
    EXPECT_EQ(RoundTrip(R"({"type":"endpoint_config_update"})"),
              Batch(R"({"type":"endpoint_config_update","timeslots":{"weekday":[],"weekend":[]}})"));
    // 30 February has the right form but is no real day, so the end date is dropped as if it had
    // not been given.
    EXPECT_EQ(RoundTrip(R"({"type":"endpoint_config_archive","end_date":"2024-02-30"})"),
              Batch(R"({"type":"endpoint_config_archive"})"));
    // Required members that are missing take their defaults: year 1 for the date and 0 for the
    // value. The name is optional and stays out.
    EXPECT_EQ(RoundTrip(R"({"type":"endpoint_exception_end"})"),
              Batch(R"({"type":"endpoint_exception_end","date":"0001-01-01T00:00:00.0000000","value":0})"));
    // A null value counts as missing for this kind. In endpoint_exception_begin the same null
    // fails the batch.
    EXPECT_EQ(RoundTrip(R"({"type":"endpoint_exception_end","value":null})"),
              Batch(R"({"type":"endpoint_exception_end","date":"0001-01-01T00:00:00.0000000","value":0})"));
    // Three rules at once: persist comes back false though true was sent, the null min is left
    // out, and the bare 3 is skipped because it is not an object. One value remains, with the
    // default timestamp.
    EXPECT_EQ(RoundTrip(R"({"type":"device_sensor_values","persist":true,"values":[{"min":null},3]})"),
              Batch(R"({"type":"device_sensor_values","persist":false,"values":[{"timestamp":)"
                    R"("0001-01-01T00:00:00.0000000"}]})"));
    // An empty list is kept as an empty list. Leaving the member out altogether is an error for
    // this kind.
    EXPECT_EQ(RoundTrip(R"({"type":"device_reads","reads":[]})"), Batch(R"({"type":"device_reads","reads":[]})"));
    // Reading keeps the difference between an absent list and an empty one.
    EXPECT_EQ(RoundTrip(R"({"type":"gateway_connected"})"), Batch(R"({"type":"gateway_connected"})"));
    // A message built in code starts with an empty list, so it writes radioReceivers where the one
    // just read does not.
    EXPECT_EQ(GatewayConnected().ToJson().dump(), R"({"type":"gateway_connected","radioReceivers":[]})");
    // Member names of a receiver match whatever their case and are written back in the fixed
    // spelling; members that are not known are lost.
    EXPECT_EQ(RoundTrip(R"({"type":"gateway_connected","radioReceivers":[{"IDENTIFIER":"r","extra":1}]})"),
              Batch(R"({"type":"gateway_connected","radioReceivers":[{"identifier":"r"}]})"));
    // The flag is a plain one here, so null becomes false and is written.
    EXPECT_EQ(RoundTrip(R"({"type":"valve_unexpected_flow","unexpected_flow_detected":null})"),
              Batch(R"({"type":"valve_unexpected_flow","unexpected_flow_detected":false})"));
    // In valve_update the same flag is optional, so null leaves it out. A number given as text is
    // converted, "3" to 3, and the missing counters are written as 0.
    EXPECT_EQ(RoundTrip(R"({"type":"valve_update","unexpected_flow_detected":null,"position":"3"})"),
              Batch(R"({"type":"valve_update","position":3,"battery_usage":0,"stroke_count":0,"status":0,)"
                    R"("maintenance_interval":0})"));
    // Unknown kinds and the firmware update keep only their kind.
    EXPECT_EQ(RoundTrip(R"({"type":"no_such_kind","a":1},{"type":"firmware_updated","newVersion":"2"})"),
              Batch(R"({"type":"no_such_kind"},{"type":"firmware_updated"})"));
    // Reading an unknown kind must not add it to the creators, or the count of 31 would depend on
    // which messages had been read before.
    EXPECT_FALSE(DeviceMessageBatch::messageCreators().ContainsStoredKey(std::string("no_such_kind")));
    // Built directly from its JSON, the firmware update keeps both versions. They are lost only on
    // the way through a batch, which has no creator for this kind.
    EXPECT_EQ(FirmwareUpdated(Json::parse(R"({"type":"firmware_updated","previousVersion":"1","newVersion":"2"})"))
                  .ToJson()
                  .dump(),
              R"({"type":"firmware_updated","previousVersion":"1","newVersion":"2"})");
}

// One bad message makes FromJsonText throw, so the caller gets no partial batch. The cases are
// grouped by how exactly the error is checked: first by parameter name, then as some Exception,
// then by type for a broken envelope.
TEST(MessageKinds, FailuresFailTheWholeBatch) {
    struct Case {
        const char* message;
        const char* error;
    };
    // "source" is reported for a missing list, including a weekend list absent beside an empty
    // weekday one. "key" is reported when the type is missing or null, since there is then nothing
    // to look a creator up by.
    const Case cases[] = {
        {R"({"type":"device_reads"})", "source"},
        {R"({"type":"device_flows"})", "source"},
        {R"({"type":"device_sensor_values"})", "source"},
        {R"({"type":"mobile_interval_data_extraction"})", "source"},
        {R"({"type":"endpoint_magnetic_configuration"})", "source"},
        {R"({"type":"device_command_failed"})", "source"},
        {R"({"type":"endpoint_config_create","timeslots":{"weekday":[]}})", "source"},
        {R"({"a":1})", "key"},
        {R"({"type":null})", "key"},
    };
    for (const auto& c : cases) {
        try {
            DeviceMessageBatch::FromJsonText(Batch(c.message));
            ADD_FAILURE() << c.message;
        } catch (const ArgumentNullException& e) {
            EXPECT_EQ(e.ParamName(), c.error) << c.message;
        }
    }
    // Values that are present but cannot be used: nulls where a value is required, text that is no
    // number or date, and 2147483648, one more than a 32-bit integer holds. The base class is
    // expected, so these cases do not fix which exception is thrown.
    for (const char* message :
         {R"({"type":"endpoint_exception_begin","value":null})", R"({"type":"collection_cancelled","date":null})",
          R"({"type":"reader_comments_received","skipped":null})",
          R"({"type":"endpoint_config_create","timeslots":null})",
          R"({"type":"endpoint_config_create","timeslots":{"weekday":["x"],"weekend":[]}})",
          R"({"type":"encoder_changed","date":"never"})", R"({"type":"valve_update","position":2147483648})",
          R"({"type":"device_flows","flows":[{"total_pulse_count":"many"}]})"})
        EXPECT_THROW(DeviceMessageBatch::FromJsonText(Batch(message)), Exception) << message;
    // Three faults in the envelope give three types: valid JSON without a messages list, text that
    // is not complete JSON, and valid JSON that is an array and not an object.
    EXPECT_THROW(DeviceMessageBatch::FromJsonText(R"({"deviceId":"x"})"), ArgumentNullException);
    EXPECT_THROW(DeviceMessageBatch::FromJsonText("{"), FormatException);
    EXPECT_THROW(DeviceMessageBatch::FromJsonText("[]"), InvalidCastException);
}

// Follows a batch from creation to text and back, and checks when the utility of the device entry
// is taken over.
TEST(DeviceMessageBatch, NewBatchesAndTheirUtility) {
    Services::FixedTimeProvider time(Testing::Utc(2024, 3, 5, 6, 7, 8));
    DeviceMessageBatch batch(time);
    // A batch made from the clock alone has no device id and leaves the member out, but it writes
    // its empty message list.
    EXPECT_EQ(batch.ToJsonText(), R"({"version":"1.1","receivedOn":")" D R"(","messages":[]})");

    DeviceEntry entry(Varnok::Devices::Model::DeviceTechnology::Pelagon, Varnok::Devices::Model::DeviceType::Endpoint,
                      "1");
    // A missing utility and the text "0" both count as none, and the batch then carries no
    // utility.
    EXPECT_FALSE(DeviceMessageBatch(entry, time).utility_uuid);
    entry.SetText("utility_uuid", "0");
    EXPECT_FALSE(DeviceMessageBatch(entry, time).utility_uuid);
    entry.SetText("utility_uuid", "U-1");
    DeviceMessageBatch owned(entry, time);
    owned.messages.push_back(std::make_shared<DeviceReads>());
    EXPECT_EQ(owned.ToJsonText(), R"({"deviceId":"Pelagon.Endpoint.1","version":"1.1","receivedOn":")" D
                                  R"(","utility_uuid":"U-1","messages":[{"type":"device_reads","reads":[]}]})");
    // Read back, the utility is not read.
    const auto back = DeviceMessageBatch::FromJsonText(owned.ToJsonText());
    EXPECT_FALSE(back.utility_uuid);
    // The date must survive the text form exactly, which its seven fraction digits allow.
    EXPECT_EQ(back.receivedOn, time.FixedTime);
    EXPECT_EQ(back.ToJsonText(), R"({"deviceId":"Pelagon.Endpoint.1","version":"1.1","receivedOn":")" D
                                 R"(","messages":[{"type":"device_reads","reads":[]}]})");
}

// The names Priority, rt and d come from the writer, and the device is written as an object with
// numbers for its technology and type.
TEST(DeviceDetailMessage, WritesShortNames) {
    // Only the first two dots separate technology and type; the rest, "1.C", is the serial number.
    // That is split once more into the device's own "1" and the customer "C". The JSON given last
    // is embedded as it is, under d.
    const DeviceDetailMessage detail(Varnok::Devices::Model::Device::Parse(std::string_view("Pelagon.Endpoint.1.C")), 2,
                                     Testing::Utc(2024, 3, 5, 6, 7, 8), Json::parse(R"({"k":[1,"v"]})"));
    EXPECT_EQ(detail.ToJson().dump(),
              R"({"dev":{"Technology":13,"Type":0,"SerialNumber":"1.C","CustomerIdentifier":"C",)"
              R"("DeviceSerialNumber":"1"},"Priority":2,"rt":")" D R"(","d":{"k":[1,"v"]}})");
}
