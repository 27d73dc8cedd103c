/*
 * Decides whether the computer counts as online by asking sources in a fixed order: the forced
 * value, the TOVRA_ONLINE variable, Qt's reachability, then the kernel's route tables. The first
 * definite answer wins, and no result is stored between calls.
 */
#include "playback/connectivity.h"

#include <QFile>
#include <QNetworkInformation>
#include <QtGlobal>

namespace tovra
{
namespace
{

std::optional<bool> g_forced;

// A default route (destination 0.0.0.0 or ::/0) means the computer can reach the outside.
bool HasDefaultRoute()
{
    QFile v4("/proc/net/route");
    if (v4.open(QIODevice::ReadOnly)) {
        v4.readLine(); // header
        while (!v4.atEnd()) {
            const QList<QByteArray> f = v4.readLine().simplified().split(' ');
            if (f.size() > 1 && f[1] == "00000000")
                return true;
        }
    }
    QFile v6("/proc/net/ipv6_route");
    if (v6.open(QIODevice::ReadOnly)) {
        while (!v6.atEnd()) {
            const QList<QByteArray> f = v6.readLine().simplified().split(' ');
            // The prefix length must be 00 as well, since a longer prefix can also start from an
            // all-zero address; routes on the loopback interface lead nowhere outside.
            if (f.size() > 9 && f[0] == QByteArray(32, '0') && f[1] == "00" && f[9] != "lo")
                return true;
        }
    }
    return false;
}

} // namespace

// An empty optional ends the override, and IsOnline goes back to detecting.
void SetForcedOnline(std::optional<bool> online)
{
    g_forced = online;
}

bool IsOnline()
{
    if (g_forced)
        return *g_forced;
    const QByteArray env = qgetenv("TOVRA_ONLINE");
    if (env == "1")
        return true;
    if (env == "0")
        return false;
    if (QNetworkInformation::instance() ||
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        const auto r = QNetworkInformation::instance()->reachability();
        // Unknown falls through to the route tables, while Local or Site reachability counts as
        // offline.
        if (r != QNetworkInformation::Reachability::Unknown)
            return r == QNetworkInformation::Reachability::Online;
    }
    return HasDefaultRoute();
}

} // namespace tovra
