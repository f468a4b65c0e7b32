// tobrin-milter beside a real Postfix of the test's own: messages go in
// through SMTP (swaks), come out at smtp-sink, and are checked as the
// recipient's mail program would find them.

#include "tests/mail/mime_tree.h"
#include "tests/postfix/mail_fixtures.h"
#include "tests/postfix/postfix_instance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
// search in the tests.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The message as the sink received it without the Received field Postfix
// put on top.
std::string WithoutFirstReceived(const std::string& message)
{
    if (message.rfind("Received:", 0) != 0)
        return message;
    // The field goes on over each following line that begins with a space or a tab, so the end
    // moves on until the next line starts with something else. Cutting at the first line end would
    // leave the folded rest of the field in the message.
    std::size_t end = message.find('\n');
    while (end != std::string::npos && end + 1 < message.size()
        && (message[end + 1] == ' ' || message[end + 1] == '\t'))
        end = message.find('\n', end + 1);
    return end == std::string::npos ? std::string() : message.substr(end + 1);
}

// Gives each test its own Postfix, milter port and log. A test calls Start first, then Send for
// its messages, and Delivered to wait for them and read them from the sink.
class MilterPostfixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without root or one of the programs the test is skipped with the reason, not failed.
        std::string why = PostfixInstance::Unavailable();
        if (!why.empty())
            GTEST_SKIP() << why;
    }

    // Postfix with the milter started with `arguments`.
    void Start(const std::vector<std::string>& arguments, const PostfixSettings& base = {})
    {
        // The port is chosen before either program runs, because Postfix's configuration names it
        // and the milter must later listen on the same one.
        milterPort = FreeLoopbackPort();
        PostfixSettings settings = base;
        settings.milter = "inet:127.0.0.1:" + std::to_string(milterPort);
        std::string error;
        ASSERT_TRUE(postfix.Start(settings, error)) << error;
        milterArguments = arguments;
        StartMilter();
    }

    // Runs the milter on the port and with the arguments Start stored. That lets a test call it
    // again after a kill, while Postfix keeps running with its configuration unchanged.
    void StartMilter()
    {
        std::vector<std::string> argv = { TOBRIN_MILTER, "--foreground", "--socket",
            "inet:" + std::to_string(milterPort) + "@127.0.0.1" };
        argv.insert(argv.end(), milterArguments.begin(), milterArguments.end());
        ASSERT_TRUE(milter.Start(argv, MilterLogFile()));
        // Without this wait a message could reach Postfix before the milter accepts connections.
        ASSERT_TRUE(WaitForListener(milterPort, 10s)) << ReadText(MilterLogFile());
    }

    // Lies in the instance's folder and is appended to, so a restarted milter goes on in the same
    // file. It has to be read before the instance stops, which removes the folder.
    std::string MilterLogFile() const { return postfix.Folder() + "/milter.log"; }

    SmtpAnswer Send(const std::string& message)
    {
        return SendWithSwaks(postfix.SmtpPort(), message, postfix.Folder());
    }

    // The messages the sink has once `count` were delivered.
    std::vector<std::string> Delivered(std::size_t count)
    {
        // A wrong count fails the test with Postfix's log but does not end it, so the caller still
        // gets what arrived and checks the size before it indexes.
        EXPECT_EQ(postfix.WaitForDeliveries(count, 30s), count) << postfix.Log();
        return postfix.ReceivedMessages();
    }

    PostfixInstance postfix;
    ChildProcess milter; // stopped before the instance removes its folder
    int milterPort = 0;
    std::vector<std::string> milterArguments;
};

// Follows one message through the conversion: the stream must be gone, and the two files it held
// must be attachments of their own with the same contents.
TEST_F(MilterPostfixTest, WinmailMessageArrivesWithItsAttachmentsAndNoTnef)
{
    Start({});
    SmtpAnswer answer
        = Send(OutlookTnefMessage("Quarterly report", "The report is attached.", ReportStream()));
    ASSERT_EQ(answer.finalCode, 250) << answer.transcript;
    auto received = Delivered(1);
    ASSERT_EQ(received.size(), 1u);

    ParsedMessage message;
    ASSERT_TRUE(ParseMessage(received[0], message));
    EXPECT_EQ(message.subject, "Quarterly report");
    std::map<std::string, std::string> files;
    bool hasText = false;
    for (const MimeNode* leaf : Leaves(message.body)) {
        EXPECT_NE(leaf->type, "application/ms-tnef");
        EXPECT_NE(leaf->fileName, "winmail.dat");
        // The file name tells the body from notes.txt, which may be text as well. A match in an
        // earlier leaf is kept.
        if (leaf->type == "text/plain" && leaf->fileName.empty())
            hasText = Unix(leaf->content).find("The report is attached.") != std::string::npos || hasText;
        if (!leaf->fileName.empty())
            files[leaf->fileName] = leaf->content;
    }
    EXPECT_TRUE(hasText) << received[0];
    // Indexing the map with a missing name gives an empty string, so an absent attachment fails
    // the comparison here.
    EXPECT_EQ(files["report.pdf"], ReportPdf());
    EXPECT_EQ(Unix(files["notes.txt"]), Unix(ReportNotes));
    EXPECT_NE(ReadText(MilterLogFile()).find("converted 1 TNEF part"), std::string::npos)
        << ReadText(MilterLogFile());
}

// Messages the milter must pass exactly as they came: Postfix's own
// Received field is all that is added.
TEST_F(MilterPostfixTest, MessagesWithoutAConversionPassByteForByte)
{
    // Serves both as the limit and as the padding of the large report. 200,000 bytes of padding
    // alone become more than 266,000 characters in base64, so that message is over the limit while
    // the other two stay far below it.
    constexpr uint64_t maxSize = 200 * 1000;
    std::string stream = ReportStream();
    struct Case {
        const char* what;
        std::string message;
        const char* logged; // what the milter's log says of it, if anything
    } cases[] = {
        { "plain", PlainMessage("Plain", "Nothing attached.\r\n-- \r\nAnn"), nullptr },
        { "damaged", OutlookTnefMessage("Damaged", "Cut short.", stream.substr(0, stream.size() - 40)),
            "damaged TNEF part, passed unchanged" },
        { "larger than --max-size", OutlookTnefMessage("Large", "Big one.", ReportStream(maxSize)),
            "larger than --max-size" },
    };
    Start({ "--max-size", std::to_string(maxSize) });
    for (const Case& c : cases) {
        SmtpAnswer answer = Send(c.message);
        EXPECT_EQ(answer.finalCode, 250) << c.what << "\n" << answer.transcript;
    }
    // All cases are sent before the wait, and each is then looked up among all received messages,
    // so the order of arrival does not matter.
    auto received = Delivered(std::size(cases));
    ASSERT_EQ(received.size(), std::size(cases));
    std::string log = ReadText(MilterLogFile());
    for (const Case& c : cases) {
        // The sink keeps LF line ends, so the sent text is brought to the same form before the
        // comparison. Everything else must match to the byte.
        std::string sent = WithLfLineEnds(c.message);
        bool found = false;
        for (const std::string& message : received)
            found = found || WithoutFirstReceived(message) == sent;
        EXPECT_TRUE(found) << c.what << " was changed on its way";
        if (c.logged) {
            EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << "\n" << log;
        }
    }
}

// Uses a stream cut short by 40 bytes, like the damaged case above, but with the option that makes
// the milter refuse it.
TEST_F(MilterPostfixTest, DamagedMessageIsRefusedForNowWithTempfail)
{
    Start({ "--on-damage", "tempfail" });
    std::string stream = ReportStream();
    SmtpAnswer refused
        = Send(OutlookTnefMessage("Damaged", "Cut short.", stream.substr(0, stream.size() - 40)));
    // Any 4xx reply will do: 451 / 100 is 4, while an accepted message would give 2.
    EXPECT_EQ(refused.finalCode / 100, 4) << refused.transcript;
    // The refusal is the damaged message's alone: the next one goes through.
    SmtpAnswer accepted = Send(PlainMessage("After", "Still working."));
    EXPECT_EQ(accepted.finalCode, 250) << accepted.transcript;
    // Only the second message may arrive; its subject below shows that it is the one.
    auto received = Delivered(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_NE(received[0].find("Subject: After"), std::string::npos);
}

// The milter is killed while messages stream through and started again:
// every message is either delivered or refused with a temporary error,
// which makes the sender keep it and try again. None is lost, none
// delivered with its TNEF part left in.
TEST_F(MilterPostfixTest, KilledMilterLosesNoMessage)
{
    constexpr int total = 200;
    constexpr int senders = 8;
    constexpr int killAt = 50;
    constexpr int restartAt = 80;
    Start({});
    std::atomic<int> next { 0 };
    std::atomic<int> answered { 0 };
    std::mutex lock;
    std::set<std::string> accepted, refused, other;
    auto send = [&]() {
        // Each sender takes the next number in one atomic step, so no message is sent twice. The
        // counter ends above the total, at 208, as each of the eight senders draws one number too
        // many before it stops.
        for (int i; (i = next++) < total;) {
            std::string subject = "Message " + std::to_string(i);
            // Even numbers carry a stream and odd ones do not, so the kill can meet both kinds.
            std::string message = i % 2 ? PlainMessage(subject, "Text only.")
                                        : OutlookTnefMessage(subject, "With a stream.", ReportStream());
            SmtpAnswer answer = Send(message);
            // Taken only after Send returns, so the senders work side by side and wait for each
            // other just to record an answer. The main thread reads the answer counter without
            // this lock, which is why it is atomic.
            std::lock_guard<std::mutex> hold(lock);
            (answer.finalCode == 250              ? accepted
                    : answer.finalCode / 100 == 4 ? refused
                                                  : other)
                .insert(subject);
            ++answered;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < senders; ++i)
        threads.emplace_back(send);
    while (answered < killAt)
        std::this_thread::sleep_for(1ms);
    // SIGKILL gives the milter no chance to finish its open sessions. Wait then reaps it, so it is
    // certain to be gone before the restart.
    kill(milter.Pid(), SIGKILL);
    milter.Wait();
    // Keeps the milter away until 80 messages are answered, about 30 of them after the kill, so
    // that some meet Postfix without it. The second condition ends the wait once every number has
    // been handed out.
    while (answered < restartAt && next < total)
        std::this_thread::sleep_for(1ms);
    StartMilter();
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_TRUE(other.empty()) << other.size() << " answered neither 250 nor 4xx";
    // Each subject is unique, so the sizes of the sets count messages.
    EXPECT_EQ(accepted.size() + refused.size(), std::size_t(total));
    EXPECT_GT(refused.size(), 0u) << "the kill was not felt";
    auto received = Delivered(accepted.size());
    EXPECT_EQ(received.size(), accepted.size());
    std::set<std::string> delivered;
    for (const std::string& text : received) {
        ParsedMessage message;
        ASSERT_TRUE(ParseMessage(text, message));
        delivered.insert(message.subject);
        for (const MimeNode* leaf : Leaves(message.body))
            EXPECT_NE(leaf->type, "application/ms-tnef") << message.subject << " kept its TNEF part";
    }
    // The equal counts above and the equal sets here together rule out both a lost message and a
    // doubled one: a second copy would raise the count without adding a subject.
    EXPECT_EQ(delivered, accepted);
}

} // namespace
