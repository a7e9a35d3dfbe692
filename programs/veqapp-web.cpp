// veqapp-web: the VeQ Application Generator in a web page. The page calls veq_web_run for every
// run of the program (again after "start again"); the run sleeps while it waits, so the page
// keeps its turn.
#include <emscripten.h>
#include <sys/stat.h>

#include "app/program_start.h"
#include "hosts/web/web_host.h"
#include "mouse/glyph_pointer.h"
#include "platform/machine.h"

namespace {

web::WebHost& Host() {
  static web::WebHost host(TextWithoutPointer);  // its buffers are made once, at the first run
  return host;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int veq_web_run() {
  // A page inherits no file creation mask, and its runtime's own leaves a new file no
  // permission at all: the report could be neither read to be offered nor replaced by the next
  // run's. The usual mask of a user's shell instead.
  umask(022);
  web::WebHost& host = Host();
  host.Begin();
  const int code = pc::RunProgram(host, {.MousePresent = true, .VgaDisplayQueries = true}, VeqMain);
  host.Finish();
  return code;
}
