// Installing the HII stand-ins.
#include "firmware/services/hii/services.h"

#include "firmware/services/hii/browser/browser.h"
#include "firmware/services/hii/config_routing.h"
#include "firmware/services/hii/database.h"

Result<> InstallHiiServices() {
  TRY(InstallHiiDatabase());
  TRY(InstallConfigRouting());
  return InstallFormBrowser();
}
