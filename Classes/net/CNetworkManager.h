// The request dispatcher between the leaderboard client and the HTTP client: the server's base URL by
// channel, the path of every numbered action, the picture upload, and the requests in flight.
// Everything here runs on the frame-loop thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/layer.h"
#include "net/CHttpForm.h"
#include "net/NetTypes.h"

class CSNSRequest;

class CNetworkManager : public engine::Layer {
public:
    // Who receives every answer (the leaderboard client's parser).
    using AnswerParser = std::function<void(HttpState state)>;

    // Created on first use on channel 0; creating it sets the HTTP client's read time-out to 15 s.
    static CNetworkManager* getNewworkManager();

    // Channels 0 and 3: production, 1: test, 2: development; any other leaves the base URL as it was.
    void SetNetChannel(ENMNetChannel channel);
    ENMNetChannel GetNetChannel() const { return channel_; }
    // Applies the channel's base URL.
    void setUrlFirst();
    void SetServerAddress(const std::string& url) { serverAddress_ = url; }
    const std::string& GetServerAddress() const { return serverAddress_; }

    // The action's path, "" for a number without one.
    std::string GetRequestUrlByID(int id) const;

    // Sends action {id, params} (followed by {nextId, nextParams} once it succeeds) with no extra headers.
    // A number without a path sends nothing.
    void RequestAction(int id, std::string params, int nextId = -1, std::string nextParams = "", int extra = -1);
    // The same, with the header lines set on this dispatcher.
    void RequestAction(STNetAction action, STNetAction nextAction, int extra = -1);
    void CreateHttpRequest(const std::vector<std::string>& headers, const std::string& url, STNetAction action,
                           STNetAction nextAction, int extra);
    // Uploads a picture file for uid (the leaderboard uses action 17). An empty uid or a number without a
    // path sends nothing; an empty user name sends no "username" part.
    void RequestUploadHeadActoin(std::string uid, std::string imagePath, std::string userName, int id);

    void AddHttpRequest(CSNSRequest* request);
    void RemoveHttpRequest(CSNSRequest* request);
    size_t GetHttpRequestCount() const { return requests_.size(); }

    const std::vector<std::string>& GetHeaders() const { return headers_; }
    void SetHeaders(const std::vector<std::string>& headers) { headers_ = headers; }

    // The parser every answer is handed to; with none, answers are logged and dropped.
    void SetAnswerParser(AnswerParser parser) { parser_ = std::move(parser); }
    const AnswerParser& GetAnswerParser() const { return parser_; }
    // Extra debug lines per request (the leaderboard client's test flag; on at creation).
    void SetDebugLog(bool enabled) { debugLog_ = enabled; }
    bool GetDebugLog() const { return debugLog_; }

    // Tests: drops the dispatcher so the next getNewworkManager() builds a fresh one.
    static void destroyInstance();

private:
    CNetworkManager() = default;
    ~CNetworkManager() override;

    ENMNetChannel channel_ = 0;
    std::string serverAddress_;
    std::vector<std::string> headers_;
    std::vector<CSNSRequest*> requests_;
    AnswerParser parser_;
    bool debugLog_ = true;
};
