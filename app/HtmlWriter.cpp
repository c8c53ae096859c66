/*
 * Streams the page as three byte runs, fixed head, encoded map and fixed tail; the lengths come
 * from sizeof, so both constants must stay arrays, not pointers.
 */
#include "app/HtmlWriter.h"

#include "app/Base64.h"
#include "app/Deflate.h"
#include "app/ViewerPage.h"
#include "app/ViewerPayload.h"

namespace landweave {

void writeHtml(const MapData& map, std::ostream& out) {
  const std::string data = base64Encode(deflateBytes(encodeViewerPayload(map)));
  out.write(reinterpret_cast<const char*>(kViewerPageHead), sizeof kViewerPageHead);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.write(reinterpret_cast<const char*>(kViewerPageTail), sizeof kViewerPageTail);
}

}  // namespace landweave
