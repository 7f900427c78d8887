// The home screen's device list: four cards, the expert card and the left
// navigation, as one golden text.
#include <string>

#include "commands/devicelist/GetDeviceListCommand.hpp"
#include "viewmodel/view/Actions.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Varnok::Ostrel::Commands;
using Varnok::Ostrel::ViewModel::Actions;

const char* const DeviceListJson = R"json({
  "Devices": [
    {
      "Parameters": [],
      "Actions": [
        {
          "Name": "Device.Action.Read-Device",
          "Group": "Actions",
          "Method": "readDevice",
          "Enabled": true,
          "OrderName": 100,
          "OrderGroup": 100,
          "Permission": null,
          "Cancelable": false,
          "Title": "Reading Device",
          "Message": "Data processing in progress..."
        },
        {
          "Name": "Valve.Action.Re–Home",
          "Group": "Valve",
          "Method": "rehomeValve",
          "Enabled": true,
          "OrderName": 1900,
          "OrderGroup": 1400,
          "Permission": "OST:KavloPlus:KavloPlus:Re_Home_Valve,OST:KavloPlusValve:KavloPlusValve:ReHome",
          "Cancelable": false,
          "Action": {
            "Name": "Device.Action.Read-Device",
            "Group": "Actions",
            "Method": "readDevice",
            "Enabled": true,
            "OrderName": 100,
            "OrderGroup": 100,
            "Permission": null,
            "Cancelable": false,
            "Title": "Reading Device",
            "Message": "Data processing in progress..."
          },
          "Title": "Re-Homing Valve",
          "Message": "Re-Homing valve in progress..."
        },
        {
          "Name": "Valve.Action.Test",
          "Group": "Valve",
          "Method": "storageModeValve",
          "Enabled": true,
          "OrderName": 2000,
          "OrderGroup": 1400,
          "Permission": "OST:KavloPlus:KavloPlus:Enter_Test_Mode,OST:KavloPlusValve:KavloPlusValve:Test",
          "Cancelable": false,
          "Action": {
            "Name": "Device.Action.Read-Device",
            "Group": "Actions",
            "Method": "readDevice",
            "Enabled": true,
            "OrderName": 100,
            "OrderGroup": 100,
            "Permission": null,
            "Cancelable": false,
            "Title": "Reading Device",
            "Message": "Data processing in progress..."
          },
          "Title": "Updating Device to Test Mode",
          "Message": "Updating device to Test mode in progress..."
        }
      ],
      "Status": "Error",
      "Device": "Kavlo Plus Valve",
      "Error": null
    },
    {
      "Parameters": [],
      "Actions": [
        {
          "Name": "Device.Action.Read-Device",
          "Group": "Actions",
          "Method": "readDevice",
          "Enabled": true,
          "OrderName": 100,
          "OrderGroup": 100,
          "Permission": null,
          "Cancelable": false,
          "Title": "Reading Device",
          "Message": "Data processing in progress..."
        },
        {
          "Name": "Endpoint.Action.Force-Read",
          "Group": "Meter",
          "Method": "forceRead",
          "Enabled": true,
          "OrderName": 2100,
          "OrderGroup": 1600,
          "Permission": "OST:TeskarEndpoint:TeskarEndpoint:ForceRead",
          "Cancelable": false,
          "Action": {
            "Name": "Device.Action.Read-Device",
            "Group": "Actions",
            "Method": "readDevice",
            "Enabled": true,
            "OrderName": 100,
            "OrderGroup": 100,
            "Permission": null,
            "Cancelable": false,
            "Title": "Reading Device",
            "Message": "Data processing in progress..."
          },
          "Title": "Reading Device",
          "Message": "Data processing in progress..."
        },
        {
          "Name": "Device.Action.Quick-Read",
          "Group": "Actions",
          "Method": "quickRead",
          "Enabled": true,
          "OrderName": 2900,
          "OrderGroup": 100,
          "Permission": "OST:TeskarEndpoint:TeskarEndpoint:QuickRead",
          "Cancelable": false
        }
      ],
      "Status": "Error",
      "Device": "Teskar Endpoint",
      "Error": null
    },
    {
      "Parameters": [],
      "Actions": [
        {
          "Name": "KavloG2.Action.Activate",
          "Group": "Actions",
          "Method": "OperatingModeModule.operatingModeActivate",
          "Enabled": true,
          "OrderName": 700,
          "OrderGroup": 100,
          "Permission": "OST:KavloG2:KavloG2:Activate",
          "Cancelable": true,
          "Action": {
            "Name": "Device.Action.Read-Device",
            "Group": "Actions",
            "Method": "readDevice",
            "Enabled": true,
            "OrderName": 100,
            "OrderGroup": 100,
            "Permission": null,
            "Cancelable": false,
            "Title": "Reading Device",
            "Message": "Data processing in progress..."
          }
        },
        {
          "Name": "Endpoint.Action.Storage-Mode",
          "Group": "Actions",
          "Method": "OperatingModeModule.operatingModeHibernate",
          "Enabled": true,
          "OrderName": 800,
          "OrderGroup": 100,
          "Permission": "OST:KavloG2:KavloG2:StorageMode",
          "Cancelable": true,
          "Action": {
            "Name": "Device.Action.Read-Device",
            "Group": "Actions",
            "Method": "readDevice",
            "Enabled": true,
            "OrderName": 100,
            "OrderGroup": 100,
            "Permission": null,
            "Cancelable": false,
            "Title": "Reading Device",
            "Message": "Data processing in progress..."
          },
          "Title": "Updating Device to Storage Mode",
          "Message": "Updating device to Storage mode in progress..."
        },
        {
          "Name": "Device.Action.Read-Device",
          "Group": "Actions",
          "Method": "readDevice",
          "Enabled": true,
          "OrderName": 100,
          "OrderGroup": 100,
          "Permission": null,
          "Cancelable": false,
          "Title": "Reading Device",
          "Message": "Data processing in progress..."
        },
        {
          "Name": "Endpoint.Action.Extract-Data",
          "Group": "Actions",
          "Method": "extractData",
          "Enabled": true,
          "OrderName": 300,
          "OrderGroup": 100,
          "Permission": "OST:KavloG2:KavloG2:ExtractData",
          "Cancelable": false
        },
        {
          "Name": "Endpoint.Action.Program-Device",
          "Group": "Actions",
          "Method": "ProgrammingModule.getProgramData",
          "Enabled": true,
          "OrderName": 200,
          "OrderGroup": 100,
          "Permission": "OST:KavloPlusG2:KavloPlusG2,OST:KavloG2:KavloG2:Program,OST:KavloG2:KavloG2:ProgramDevice",
          "Cancelable": false,
          "Title": "Loading Programming",
          "Message": "Loading programming options in progress..."
        }
      ],
      "Status": "Error",
      "Device": "Kavlo G2",
      "Error": null
    },
    {
      "Parameters": [],
      "Actions": [
        {
          "Name": "IrDevice.Action.Update",
          "Group": "Actions",
          "Method": "Services.IrCommunicationDeviceModule.writeConfiguration",
          "Enabled": true,
          "OrderName": 2800,
          "OrderGroup": 100,
          "Permission": "OST:IrCommunicationDevice:IrCommunicationDevice:WriteConfiguration",
          "Cancelable": false,
          "Acknowledgement": {
            "Text": "The configuration has been successfully written to the IR Communication Device.  Remember to eject the device before unplugging the USB cable."
          }
        }
      ],
      "Status": "Error",
      "Device": "IR Communication Device",
      "Error": null
    }
  ],
  "ExpertMode": {
    "Parameters": [],
    "Actions": [
      {
        "Name": "Device.Action.Read-Device",
        "Group": "Meter",
        "Method": "readDevice",
        "Enabled": true,
        "OrderName": 1,
        "OrderGroup": 2,
        "Permission": null,
        "Cancelable": false,
        "Title": "Reading Device",
        "Message": "Data processing in progress..."
      },
      {
        "Name": "Endpoint.Action.Program-Device",
        "Group": "Meter",
        "Method": "ProgrammingModule.getProgramData",
        "Enabled": true,
        "OrderName": 2,
        "OrderGroup": 2,
        "Permission": "OST:KavloPlusG2:KavloPlusG2,OST:KavloG2:KavloG2:Program,OST:KavloG2:KavloG2:ProgramDevice",
        "Cancelable": false,
        "Title": "Loading Programming",
        "Message": "Loading programming options in progress..."
      },
      {
        "Name": "Endpoint.Action.Extract-Data",
        "Group": "Meter",
        "Method": "extractData",
        "Enabled": true,
        "OrderName": 3,
        "OrderGroup": 2,
        "Permission": "OST:KavloG2:KavloG2:ExtractData",
        "Cancelable": false
      },
      {
        "Name": "KavloG2.Action.Activate",
        "Group": "Meter",
        "Method": "OperatingModeModule.operatingModeActivate",
        "Enabled": true,
        "OrderName": 7,
        "OrderGroup": 2,
        "Permission": "OST:KavloG2:KavloG2:Activate",
        "Cancelable": true,
        "Action": {
          "Name": "Device.Action.Read-Device",
          "Group": "Actions",
          "Method": "readDevice",
          "Enabled": true,
          "OrderName": 100,
          "OrderGroup": 100,
          "Permission": null,
          "Cancelable": false,
          "Title": "Reading Device",
          "Message": "Data processing in progress..."
        }
      },
      {
        "Name": "Endpoint.Action.Storage-Mode",
        "Group": "Meter",
        "Method": "OperatingModeModule.operatingModeHibernate",
        "Enabled": true,
        "OrderName": 800,
        "OrderGroup": 2,
        "Permission": "OST:KavloG2:KavloG2:StorageMode",
        "Cancelable": true,
        "Action": {
          "Name": "Device.Action.Read-Device",
          "Group": "Actions",
          "Method": "readDevice",
          "Enabled": true,
          "OrderName": 100,
          "OrderGroup": 100,
          "Permission": null,
          "Cancelable": false,
          "Title": "Reading Device",
          "Message": "Data processing in progress..."
        },
        "Title": "Updating Device to Storage Mode",
        "Message": "Updating device to Storage mode in progress..."
      },
      {
        "Name": "Device.Action.Read-Device",
        "Group": "Endpoint",
        "Method": "readDevice",
        "Enabled": true,
        "OrderName": 1,
        "OrderGroup": 3,
        "Permission": null,
        "Cancelable": false,
        "Title": "Reading Device",
        "Message": "Data processing in progress..."
      },
      {
        "Name": "Endpoint.Action.Program-Device",
        "Group": "Endpoint",
        "Method": "ProgrammingModule.getProgramData",
        "Enabled": true,
        "OrderName": 2,
        "OrderGroup": 3,
        "Permission": "OST:TeskarEndpoint:TeskarEndpoint:ProgramDevice",
        "Cancelable": false,
        "Title": "Loading Programming",
        "Message": "Loading programming options in progress..."
      },
      {
        "Name": "Endpoint.Action.Force-Read",
        "Group": "Endpoint",
        "Method": "forceRead",
        "Enabled": true,
        "OrderName": 3,
        "OrderGroup": 3,
        "Permission": "OST:TeskarEndpoint:TeskarEndpoint:ForceRead",
        "Cancelable": false,
        "Action": {
          "Name": "Device.Action.Read-Device",
          "Group": "Actions",
          "Method": "readDevice",
          "Enabled": true,
          "OrderName": 100,
          "OrderGroup": 100,
          "Permission": null,
          "Cancelable": false,
          "Title": "Reading Device",
          "Message": "Data processing in progress..."
        },
        "Title": "Reading Device",
        "Message": "Data processing in progress..."
      },
      {
        "Name": "Endpoint.Action.Activate",
        "Group": "Endpoint",
        "Method": "EndpointActionsModule.endpointActivation",
        "Enabled": true,
        "OrderName": 4,
        "OrderGroup": 3,
        "Permission": "OST:Teskar_Endpoint:Teskar_Endpoint:Activation,OST:TeskarEndpoint:TeskarEndpoint:Activate",
        "Cancelable": false,
        "Action": {
          "Name": "Device.Action.Read-Device",
          "Group": "Actions",
          "Method": "readDevice",
          "Enabled": true,
          "OrderName": 100,
          "OrderGroup": 100,
          "Permission": null,
          "Cancelable": false,
          "Title": "Reading Device",
          "Message": "Data processing in progress..."
        },
        "Title": "Activating Endpoint",
        "ProgressEvent": "endpointActivationStatus"
      },
      {
        "Name": "Endpoint.Action.Storage-Mode",
        "Group": "Endpoint",
        "Method": "OperatingModeModule.operatingModeHibernate",
        "Enabled": true,
        "OrderName": 5,
        "OrderGroup": 3,
        "Permission": "OST:KavloG2:KavloG2:StorageMode",
        "Cancelable": true,
        "Action": {
          "Name": "Device.Action.Read-Device",
          "Group": "Actions",
          "Method": "readDevice",
          "Enabled": true,
          "OrderName": 100,
          "OrderGroup": 100,
          "Permission": null,
          "Cancelable": false,
          "Title": "Reading Device",
          "Message": "Data processing in progress..."
        },
        "Title": "Updating Device to Storage Mode",
        "Message": "Updating device to Storage mode in progress..."
      },
      {
        "Name": "Device.Action.Read-Device",
        "Group": "Valve",
        "Method": "readDevice",
        "Enabled": true,
        "OrderName": 1,
        "OrderGroup": 4,
        "Permission": null,
        "Cancelable": false,
        "Title": "Reading Device",
        "Message": "Data processing in progress..."
      },
      {
        "Name": "Valve.Action.Test",
        "Group": "Valve",
        "Method": "storageModeValve",
        "Enabled": true,
        "OrderName": 2,
        "OrderGroup": 4,
        "Permission": "OST:KavloPlus:KavloPlus:Enter_Test_Mode,OST:KavloPlusValve:KavloPlusValve:Test",
        "Cancelable": false,
        "Action": {
          "Name": "Device.Action.Read-Device",
          "Group": "Actions",
          "Method": "readDevice",
          "Enabled": true,
          "OrderName": 100,
          "OrderGroup": 100,
          "Permission": null,
          "Cancelable": false,
          "Title": "Reading Device",
          "Message": "Data processing in progress..."
        },
        "Title": "Updating Device to Test Mode",
        "Message": "Updating device to Test mode in progress..."
      },
      {
        "Name": "Valve.Action.Re–Home",
        "Group": "Valve Movement",
        "Method": "rehomeValve",
        "Enabled": true,
        "OrderName": 1,
        "OrderGroup": 5,
        "Permission": "OST:KavloPlus:KavloPlus:Re_Home_Valve,OST:KavloPlusValve:KavloPlusValve:ReHome",
        "Cancelable": false,
        "Action": {
          "Name": "Device.Action.Read-Device",
          "Group": "Actions",
          "Method": "readDevice",
          "Enabled": true,
          "OrderName": 100,
          "OrderGroup": 100,
          "Permission": null,
          "Cancelable": false,
          "Title": "Reading Device",
          "Message": "Data processing in progress..."
        },
        "Title": "Re-Homing Valve",
        "Message": "Re-Homing valve in progress..."
      },
      {
        "Name": "Valve.Action.Open",
        "Group": "Valve Movement",
        "Method": "openValve",
        "Enabled": true,
        "OrderName": 2,
        "OrderGroup": 5,
        "Permission": "OST:KavloPlus:KavloPlus:Local_Actuation,OST:KavloPlusValve:KavloPlusValve:LocalActuation",
        "Cancelable": false,
        "Action": {
          "Name": "Device.Action.Read-Device",
          "Group": "Actions",
          "Method": "readDevice",
          "Enabled": true,
          "OrderName": 100,
          "OrderGroup": 100,
          "Permission": null,
          "Cancelable": false,
          "Title": "Reading Device",
          "Message": "Data processing in progress..."
        },
        "Title": "Moving Valve",
        "Message": "Moving valve to open postition in progress..."
      },
      {
        "Name": "Valve.Action.Restrict",
        "Group": "Valve Movement",
        "Method": "closeValve",
        "Enabled": true,
        "OrderName": 3,
        "OrderGroup": 5,
        "Permission": "OST:KavloPlus:KavloPlus:Local_Actuation,OST:KavloPlusValve:KavloPlusValve:LocalActuation",
        "Cancelable": false,
        "Action": {
          "Name": "Device.Action.Read-Device",
          "Group": "Actions",
          "Method": "readDevice",
          "Enabled": true,
          "OrderName": 100,
          "OrderGroup": 100,
          "Permission": null,
          "Cancelable": false,
          "Title": "Reading Device",
          "Message": "Data processing in progress..."
        },
        "Title": "Moving Valve",
        "Message": "Moving valve to restricted flow position in progress..."
      },
      {
        "Name": "Valve.Action.Partial",
        "Group": "Valve Movement",
        "Method": "partialValve",
        "Enabled": true,
        "OrderName": 4,
        "OrderGroup": 5,
        "Permission": "OST:KavloPlus:KavloPlus:Local_Actuation,OST:KavloPlusValve:KavloPlusValve:LocalActuation",
        "Cancelable": false,
        "Action": {
          "Name": "Device.Action.Read-Device",
          "Group": "Actions",
          "Method": "readDevice",
          "Enabled": true,
          "OrderName": 100,
          "OrderGroup": 100,
          "Permission": null,
          "Cancelable": false,
          "Title": "Reading Device",
          "Message": "Data processing in progress..."
        },
        "Title": "Moving Valve",
        "Message": "Moving valve to partially restricted position in progress..."
      }
    ],
    "Status": "Error",
    "Device": "Expert Mode",
    "Error": null
  },
  "LeftNavActions": [
    {
      "Name": "Device.Action.Read-Device",
      "Group": "Actions",
      "Method": "readDevice",
      "Enabled": true,
      "OrderName": 100,
      "OrderGroup": 100,
      "Permission": null,
      "Cancelable": false,
      "Title": "Reading Device",
      "Message": "Data processing in progress..."
    }
  ],
  "Status": "Success",
  "Error": null
})json";

TEST(DeviceListCommand, IsFourCardsTheExpertCardAndTheLeftNavigation) {
    EXPECT_EQ(GetDeviceListCommand().Execute().Json(), DeviceListJson);
}

TEST(DeviceListCommand, TheExpertCopiesLeaveTheirSourcesAsTheyWere) {
    const auto source = Actions::StorageMode(true);
    const auto before = *source;
    const auto card = GetDeviceListCommand().GetExpertMode();
    const auto& meterCopy = card->Actions()[4];
    EXPECT_EQ(meterCopy->Group, "Meter");
    EXPECT_EQ(meterCopy->OrderName, before.OrderName);
    EXPECT_EQ(card->Actions()[9]->OrderName, 5);
    const auto after = Actions::StorageMode(true);
    EXPECT_EQ(after->Group, before.Group);
    EXPECT_EQ(after->OrderGroup, before.OrderGroup);
    EXPECT_EQ(after->OrderName, before.OrderName);
}

}  // namespace
