#pragma once

#include <string>

// Messages as mail programs send them, CR LF line ends throughout.

// Outlook's form of a message whose attachments went into a TNEF stream:
// multipart/mixed with the text as text/plain and the stream as an
// application/ms-tnef part named winmail.dat, in base64.
std::string OutlookTnefMessage(const std::string& subject, const std::string& text, const std::string& tnef);

// A plain-text message without attachments.
std::string PlainMessage(const std::string& subject, const std::string& text);

// A TNEF stream as Outlook writes one for a message with a PDF report and
// a text file (`padding` bytes more in the report make it larger).
std::string ReportStream(std::size_t padding = 0);
// The attachments ReportStream holds.
std::string ReportPdf(std::size_t padding = 0);
extern const char ReportNotes[];

// The text with every CR LF made LF, as smtp-sink keeps what it received.
std::string WithLfLineEnds(const std::string& text);
