#pragma once

#include "mail/eml_writer.h"
#include "mail/gmime_objects.h"

#include <string>
#include <vector>

// The MIME parts an item is written as (see eml_writer.h for their shapes),
// for the writers that place them themselves: the .eml writer, and the
// conversion that puts them into a message in place of its TNEF part.
// Their contents are read from where the item holds its bytes while the
// parts are written.

// The HTML body, within a multipart/related with the attachments that have
// a content id (each marked in `related`, sized as the attachments); null
// when the item has no HTML body.
GObjectRef<GMimeObject> MailHtmlPart(const MailItem& item, std::vector<bool>& related);

// The one part standing for the item's own text: plain, HTML (with its
// inline images), or both as alternatives; null when it has neither.
GObjectRef<GMimeObject> MailBodyPart(const MailItem& item, std::vector<bool>& related);

// The parts after the body, in order: the native RTF body, the attachments
// not in `related`, the calendar parts, the nested items.
std::vector<GObjectRef<GMimeObject>> MailContentParts(const MailItem& item, const std::vector<bool>& related);

// An empty text/plain part, for a message that would otherwise have none.
GObjectRef<GMimeObject> MailEmptyTextPart();

// Why the item's parts cannot be written at all (nested too deep, a text
// beyond 4 GiB), or "".
std::string MailRefusal(const MailItem& item);
