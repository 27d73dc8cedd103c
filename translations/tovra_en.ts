<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ko_KR">
<context>
    <name>ClipWords</name>
    <message>
        <source>열린 카드가 없습니다.</source>
        <translation>No card is open.</translation>
    </message>
    <message>
        <source>클립을 저장할 파일이 정해지지 않았습니다.</source>
        <translation>No file was chosen for the clip.</translation>
    </message>
    <message>
        <source>전방과 후방을 함께 담으려면 스탬프 넣기 형식이 필요합니다.</source>
        <translation>Front and rear together need the stamped form.</translation>
    </message>
    <message>
        <source>끝 시각이 시작 시각보다 뒤여야 합니다.</source>
        <translation>The end must come after the start.</translation>
    </message>
    <message>
        <source>이 구간에는 녹화 파일이 없습니다.</source>
        <translation>There is no recording in this stretch.</translation>
    </message>
    <message>
        <source>클립 저장을 멈췄습니다.</source>
        <translation>Saving the clip was stopped.</translation>
    </message>
    <message>
        <source>%1 파일은 첫 파일과 화면 크기가 달라 원본 그대로 이을 수 없습니다. 다시 인코딩하면 크기를 맞춥니다.</source>
        <translation>%1 has another picture size than the first recording, so it cannot be joined as recorded. The stamped form scales it.</translation>
    </message>
    <message>
        <source>%1 파일은 첫 파일과 초당 화면 수가 달라 원본 그대로 이을 수 없습니다. 다시 인코딩하면 이을 수 있습니다.</source>
        <translation>%1 has another picture rate than the first recording, so it cannot be joined as recorded. The stamped form can join it.</translation>
    </message>
    <message>
        <source>%1 파일은 첫 파일과 소리 형식이 달라 원본 그대로 이을 수 없습니다. 소리를 빼거나 다시 인코딩하십시오.</source>
        <translation>%1 has another kind of sound than the first recording, so it cannot be joined as recorded. Leave the sound out or use the stamped form.</translation>
    </message>
    <message>
        <source>이 구간의 녹화 파일을 하나도 읽을 수 없습니다.</source>
        <translation>None of the recordings in this stretch can be read.</translation>
    </message>
    <message>
        <source>디스크가 가득 찼습니다.</source>
        <translation>The disk is full.</translation>
    </message>
    <message>
        <source>파일을 쓸 수 없습니다.</source>
        <translation>The file cannot be written.</translation>
    </message>
    <message>
        <source>영상을 변환하는 중 오류가 났습니다.</source>
        <translation>The video could not be converted.</translation>
    </message>
    <message>
        <source>%1: 읽을 수 없어 %2초를 뺐습니다.</source>
        <translation>%1: unreadable, %2 s left out.</translation>
    </message>
    <message>
        <source>%1: 손상된 화면 %2초를 뺐습니다.</source>
        <translation>%1: damaged pictures, %2 s left out.</translation>
    </message>
    <message>
        <source>%1: 전방 영상이 없어 %2초를 뺐습니다.</source>
        <translation>%1: no front picture, %2 s left out.</translation>
    </message>
    <message>
        <source>%1: 후방 영상이 없어 %2초를 뺐습니다.</source>
        <translation>%1: no rear picture, %2 s left out.</translation>
    </message>
    <message>
        <source>%1: 시작할 화면이 없어 %2초를 뺐습니다.</source>
        <translation>%1: no picture to start from, %2 s left out.</translation>
    </message>
    <message>
        <source>%1: 전방 영상이 없어 %2초 동안 검게 채웠습니다.</source>
        <translation>%1: no front picture, %2 s drawn black.</translation>
    </message>
    <message>
        <source>%1: 후방 영상이 없어 %2초 동안 검게 채웠습니다.</source>
        <translation>%1: no rear picture, %2 s drawn black.</translation>
    </message>
    <message>
        <source>클립을 저장했습니다.</source>
        <translation>The clip was saved.</translation>
    </message>
    <message>
        <source>읽지 못한 부분은 빼고 저장했습니다:</source>
        <translation>What could not be read was left out:</translation>
    </message>
    <message>
        <source>클립 저장을 멈췄습니다. 파일은 남기지 않았습니다.</source>
        <translation>Saving the clip was stopped. No file was left behind.</translation>
    </message>
    <message>
        <source>클립을 저장하지 못했습니다.</source>
        <translation>The clip could not be saved.</translation>
    </message>
    <message>
        <source>전방 영상 없음</source>
        <translation>No front picture</translation>
    </message>
    <message>
        <source>후방 영상 없음</source>
        <translation>No rear picture</translation>
    </message>
    <message>
        <source>%1: 카드 파일이 없어졌거나 바뀌어 %2초를 뺐습니다.</source>
        <translation>%1: the card&apos;s file is gone or was replaced, %2 s left out.</translation>
    </message>
    <message>
        <source>녹화된 그대로 저장하면 흐리게 할 수 없습니다. 얼굴과 번호판을 흐리게 하려면 스탬프 넣기 형식을 고르십시오.</source>
        <translation>A clip saved as recorded cannot be blurred. To blur faces and plates, choose the stamped form.</translation>
    </message>
    <message>
        <source>%1 파일의 흐림 영역을 읽을 수 없어 클립을 저장하지 않았습니다.</source>
        <translation>The blur areas of %1 cannot be read, so the clip was not saved.</translation>
    </message>
</context>
<context>
    <name>Controls</name>
    <message>
        <source>닫기</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>최소화</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>전체화면</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>최대화</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>파일 열기</source>
        <translation>Open files</translation>
    </message>
    <message>
        <source>저장</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>인쇄</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>버전 정보</source>
        <translation>About</translation>
    </message>
    <message>
        <source>2배 확대</source>
        <translation>Zoom 2x</translation>
    </message>
    <message>
        <source>재생</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>정지</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>이전 파일</source>
        <translation>Previous file</translation>
    </message>
    <message>
        <source>다음 파일</source>
        <translation>Next file</translation>
    </message>
    <message>
        <source>상시</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>이벤트</source>
        <translation>Event</translation>
    </message>
    <message>
        <source>주차</source>
        <translation>Parking</translation>
    </message>
    <message>
        <source>사진</source>
        <translation>Photo</translation>
    </message>
    <message>
        <source>GPS 숨기기</source>
        <translation>Hide GPS</translation>
    </message>
    <message>
        <source>GPS 보기</source>
        <translation>Show GPS</translation>
    </message>
    <message>
        <source>GPS 확대</source>
        <translation>Enlarge GPS</translation>
    </message>
    <message>
        <source>소리 장치가 없어 음량을 바꿀 수 없습니다.</source>
        <translation>No sound device: the volume cannot be changed.</translation>
    </message>
</context>
<context>
    <name>Conversion</name>
    <message>
        <source>%1 파일 AVI 변환중입니다.</source>
        <translation>Converting %1 to AVI...</translation>
    </message>
    <message>
        <source>%1 파일 KUV 변환중입니다.</source>
        <translation>Converting %1 to KUV...</translation>
    </message>
    <message>
        <source>%1 파일 JPG 변환중입니다.</source>
        <translation>Converting %1 to JPG...</translation>
    </message>
    <message>
        <source>변환 저장</source>
        <translation>Save and Convert</translation>
    </message>
</context>
<context>
    <name>KeyTable</name>
    <message>
        <source>키 목록</source>
        <translation>Keys</translation>
    </message>
    <message>
        <source>이 키 목록</source>
        <translation>This list of keys</translation>
    </message>
    <message>
        <source>재생 / 일시 정지</source>
        <translation>Play / pause</translation>
    </message>
    <message>
        <source>이전 / 다음 녹화</source>
        <translation>Previous / next recording</translation>
    </message>
    <message>
        <source>전체 화면</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>최대화 / 보통 창</source>
        <translation>Maximise / normal window</translation>
    </message>
    <message>
        <source>전체 화면 끝내기</source>
        <translation>Leave full screen</translation>
    </message>
    <message>
        <source>느리게 / 빠르게 (0.25x ~ 8x)</source>
        <translation>Slower / faster (0.25x to 8x)</translation>
    </message>
    <message>
        <source>보통 속도 (1x)</source>
        <translation>Normal speed (1x)</translation>
    </message>
    <message>
        <source>일시 정지 중 한 프레임 앞 / 뒤</source>
        <translation>While paused: one frame forward / back</translation>
    </message>
    <message>
        <source>두 채널의 사진 저장</source>
        <translation>Stills of both channels</translation>
    </message>
    <message>
        <source>다음 이벤트 표시로 이동</source>
        <translation>Go to the next event mark</translation>
    </message>
    <message>
        <source>클립의 시작 / 끝 표시, 클립 저장</source>
        <translation>Mark a clip&apos;s start / end, save the clip</translation>
    </message>
    <message>
        <source>블러 도구 켜기 / 끄기, 선택한 상자 지우기</source>
        <translation>Blur tool on / off, delete the chosen box</translation>
    </message>
</context>
<context>
    <name>Lists</name>
    <message>
        <source>날짜</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>시</source>
        <translation>Hour</translation>
    </message>
    <message>
        <source>분/초</source>
        <translation>Min/Sec</translation>
    </message>
    <message>
        <source>녹화타입</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>이동식 드라이브가 없습니다. 카드 폴더는 Ctrl+O 또는 카드 버튼의 오른쪽 클릭으로 엽니다.</source>
        <translation>No removable drive. Open a card folder with Ctrl+O or a right-click on the card button.</translation>
    </message>
    <message>
        <source>카드 폴더 열기</source>
        <translation>Open a Card Folder</translation>
    </message>
    <message>
        <source>카드의 녹화 %1개를 읽을 수 없습니다.</source>
        <translation>Recordings on the card that could not be read: %1.</translation>
    </message>
    <message>
        <source>카드가 제거되었습니다.</source>
        <translation>The card was removed.</translation>
    </message>
</context>
<context>
    <name>Message</name>
    <message>
        <source>Dunix 전용 Viewer 가 실행중입니다.</source>
        <translation>The Dunix viewer is already running.</translation>
    </message>
    <message>
        <source>KUV 오류</source>
        <translation>KUV Error</translation>
    </message>
    <message>
        <source>라이브러리를 찾을 수 없습니다.</source>
        <translation>The library could not be found.</translation>
    </message>
    <message>
        <source>지도 오류</source>
        <translation>Map Error</translation>
    </message>
    <message>
        <source>카드 폴더를 찾을 수 없습니다.</source>
        <translation>The card folder could not be found.</translation>
    </message>
    <message>
        <source>카드 폴더가 아닙니다.</source>
        <translation>This is not a card folder.</translation>
    </message>
    <message>
        <source>카드 폴더가 비어 있습니다.</source>
        <translation>The card folder is empty.</translation>
    </message>
    <message>
        <source>블랙박스 카드가 아닙니다.</source>
        <translation>This is not a dashcam card.</translation>
    </message>
    <message>
        <source>카드에 녹화 파일이 없습니다.</source>
        <translation>The card holds no recordings.</translation>
    </message>
    <message>
        <source>카드 오류</source>
        <translation>Card Error</translation>
    </message>
    <message>
        <source>종료</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>종료 하시겠습니까?</source>
        <translation>Do you want to exit?</translation>
    </message>
    <message>
        <source>       선택한 파일이 없습니다. <byte value="xd"/>
   목록에서 파일을 선택해주세요.</source>
        <translation>     No file is selected.<byte value="xd"/>
Please choose a file in the list.</translation>
    </message>
    <message>
        <source>선택된 동영상이 잘못되었습니다.</source>
        <translation>The selected video is not valid.</translation>
    </message>
    <message>
        <source>선택된 이미지가 잘못되었습니다.</source>
        <translation>The selected image is not valid.</translation>
    </message>
    <message>
        <source>파일 오류</source>
        <translation>File Error</translation>
    </message>
    <message>
        <source>타입 오류1</source>
        <translation>Type Error 1</translation>
    </message>
    <message>
        <source>타입 오류2</source>
        <translation>Type Error 2</translation>
    </message>
    <message>
        <source>필터 오류2</source>
        <translation>Filter Error 2</translation>
    </message>
    <message>
        <source>필터 오류1</source>
        <translation>Filter Error 1</translation>
    </message>
    <message>
        <source>필터 오류</source>
        <translation>Filter Error</translation>
    </message>
    <message>
        <source>변환저장이 완료 되었습니다.
저장된 폴더는 %1 입니다.
저장된 폴더를 여시겠습니까?</source>
        <translation>Saving is complete.
The files were saved in %1.
Do you want to open the folder?</translation>
    </message>
    <message>
        <source>
%1개 파일을 저장하지 못했습니다.</source>
        <translation>
Files that could not be saved: %1</translation>
    </message>
    <message>
        <source>변환 저장</source>
        <translation>Save and Convert</translation>
    </message>
    <message>
        <source>파일 복사 오류</source>
        <translation>File Copy Error</translation>
    </message>
    <message>
        <source>     파일복사에 실패 했습니다. <byte value="xd"/>
          다시 시도 해주세요.</source>
        <translation>   Copying the files failed.<byte value="xd"/>
        Please try again.</translation>
    </message>
    <message>
        <source>소스필터를 찾을 수 없습니다.</source>
        <translation>The source filter could not be found.</translation>
    </message>
    <message>
        <source>          동영상 필터(ffdshow)를
             찾을 수 없습니다.</source>
        <translation>     The video filter (ffdshow)
        could not be found.</translation>
    </message>
    <message>
        <source>장치 오류</source>
        <translation>Device Error</translation>
    </message>
    <message>
        <source>사용 가능한 기능 부재</source>
        <translation>No usable function is available</translation>
    </message>
    <message>
        <source>장치 정보 오류</source>
        <translation>Device Information Error</translation>
    </message>
    <message>
        <source>내부함수 수행중 오류(mixerGetLineControls)</source>
        <translation>Error in an internal function (mixerGetLineControls)</translation>
    </message>
    <message>
        <source>내부 함수 오류</source>
        <translation>Internal Function Error</translation>
    </message>
    <message>
        <source>내부함수 오류(mixerGetControlDetails)</source>
        <translation>Internal function error (mixerGetControlDetails)</translation>
    </message>
    <message>
        <source>내부 함수 오류(mixerSetControlDetails)</source>
        <translation>Internal function error (mixerSetControlDetails)</translation>
    </message>
    <message>
        <source>지도 파일을 찾을 수 없습니다.</source>
        <translation>The map file could not be found.</translation>
    </message>
    <message>
        <source>지도 파일을 읽을 수 없습니다.</source>
        <translation>The map file could not be read.</translation>
    </message>
    <message>
        <source>지도 파일의 형식이 올바르지 않습니다.</source>
        <translation>The map file&apos;s format is not valid.</translation>
    </message>
    <message>
        <source>%1: 재생할 수 없는 부분이 있어 넘어갔습니다.</source>
        <translation>%1: a part could not be played and was passed.</translation>
    </message>
    <message>
        <source>인쇄</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>흐림 영역을 읽을 수 없어 인쇄하지 않았습니다.</source>
        <translation>The blur areas cannot be read, so nothing was printed.</translation>
    </message>
</context>
<context>
    <name>Recording</name>
    <message>
        <source>상시</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>이벤트</source>
        <translation>Event</translation>
    </message>
    <message>
        <source>주차</source>
        <translation>Parking</translation>
    </message>
    <message>
        <source>사진</source>
        <translation>Photo</translation>
    </message>
</context>
<context>
    <name>Save</name>
    <message>
        <source>디렉터리 선택</source>
        <translation>Choose a Folder</translation>
    </message>
</context>
<context>
    <name>Still</name>
    <message>
        <source>GPS 정보 없음</source>
        <translation>No GPS data</translation>
    </message>
</context>
<context>
    <name>Telemetry</name>
    <message>
        <source>시간 : %1</source>
        <translation>Time : %1</translation>
    </message>
</context>
<context>
    <name>tovra::BlurTool</name>
    <message>
        <source>블러 편집</source>
        <translation>Blur editing</translation>
    </message>
    <message>
        <source>찾는 중</source>
        <translation>finding</translation>
    </message>
    <message>
        <source>추적 중</source>
        <translation>tracking</translation>
    </message>
    <message>
        <source>상자 파일을 읽지 못했습니다</source>
        <translation>the box file could not be read</translation>
    </message>
    <message>
        <source>블러 상자 지우기	Delete</source>
        <translation>Delete blur box	Delete</translation>
    </message>
    <message>
        <source>블러 도구	B</source>
        <translation>Blur tool	B</translation>
    </message>
    <message>
        <source>얼굴과 번호판 찾기...</source>
        <translation>Find faces and plates...</translation>
    </message>
    <message>
        <source>블러</source>
        <translation>Blur</translation>
    </message>
    <message>
        <source>블러 상자를 저장하지 못했습니다.</source>
        <translation>The blur boxes could not be saved.</translation>
    </message>
    <message>
        <source>얼굴과 번호판을 찾고 있습니다...</source>
        <translation>Finding faces and plates...</translation>
    </message>
    <message>
        <source>취소</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>얼굴과 번호판 찾기</source>
        <translation>Find faces and plates</translation>
    </message>
    <message>
        <source>얼굴과 번호판을 찾는 데 필요한 파일이 없습니다.</source>
        <translation>The files needed to find faces and plates are missing.</translation>
    </message>
</context>
<context>
    <name>tovra::CInformation</name>
    <message>
        <source>Tovra 정보</source>
        <translation>About Tovra</translation>
    </message>
    <message>
        <source>3. 호환 가능한 단말기 모델명</source>
        <translation>3. Compatible camera models</translation>
    </message>
</context>
<context>
    <name>tovra::CLoadingDlg</name>
    <message>
        <source>불러오는 중</source>
        <translation>Loading</translation>
    </message>
</context>
<context>
    <name>tovra::ClipDialog</name>
    <message>
        <source>클립 저장</source>
        <translation>Save Clip</translation>
    </message>
    <message>
        <source>구간</source>
        <translation>Stretch</translation>
    </message>
    <message>
        <source>이 구간에는 녹화가 없습니다.</source>
        <translation>No recording lies in this stretch.</translation>
    </message>
    <message>
        <source>시작</source>
        <translation>From</translation>
    </message>
    <message>
        <source>끝</source>
        <translation>To</translation>
    </message>
    <message>
        <source>길이</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>채널</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>전방</source>
        <translation>Front</translation>
    </message>
    <message>
        <source>후방</source>
        <translation>Rear</translation>
    </message>
    <message>
        <source>전방과 후방 나란히</source>
        <translation>Front and rear side by side</translation>
    </message>
    <message>
        <source>전방에 후방을 작게</source>
        <translation>Front with the rear in the corner</translation>
    </message>
    <message>
        <source>형식</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>녹화된 그대로</source>
        <translation>As recorded</translation>
    </message>
    <message>
        <source>다시 인코딩하지 않습니다. 시작 앞과 끝 뒤의 키 프레임에서 자르며, 한 채널만 저장합니다.</source>
        <translation>Not encoded again: cut at the key frames before the start and after the end, one camera only.</translation>
    </message>
    <message>
        <source>스탬프 넣기 (날짜와 시간, 속도, 위치)</source>
        <translation>With the stamp (date and time, speed, position)</translation>
    </message>
    <message>
        <source>왼쪽 아래에 스탬프를 넣고 프레임 단위로 잘라 다시 인코딩합니다.</source>
        <translation>Stamped in the lower left, cut to the frame and encoded again.</translation>
    </message>
    <message>
        <source>소리 넣기</source>
        <translation>Sound</translation>
    </message>
    <message>
        <source>저장...</source>
        <translation>Save...</translation>
    </message>
    <message>
        <source>닫기</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>MP4 동영상 (*.mp4)</source>
        <translation>MP4 video (*.mp4)</translation>
    </message>
    <message>
        <source>녹화 수</source>
        <translation>Recordings</translation>
    </message>
    <message>
        <source>클립을 저장할 파일</source>
        <translation>File for the Clip</translation>
    </message>
    <message>
        <source>이 구간에는 GPS 기록이 없어, 같은 이름의 이전 경로 파일 %1 을(를) 지웠습니다.</source>
        <translation>This stretch has no GPS fix, so the former track of the same name, %1, was removed.</translation>
    </message>
    <message>
        <source>이 구간에는 GPS 기록이 없지만, 같은 이름의 경로 파일은 지우지 않았습니다: %1</source>
        <translation>This stretch has no GPS fix, but the track of the same name was not removed: %1</translation>
    </message>
    <message>
        <source>얼굴·번호판 흐리게</source>
        <translation>Blur faces and plates</translation>
    </message>
    <message>
        <source>그려 두거나 찾은 영역을 흐리게 합니다.</source>
        <translation>Blurs the areas drawn or found.</translation>
    </message>
    <message>
        <source>녹화된 그대로는 흐리게 할 수 없습니다.</source>
        <translation>A clip as recorded cannot be blurred.</translation>
    </message>
</context>
<context>
    <name>tovra::ClipProgress</name>
    <message>
        <source>취소</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>클립 저장 중</source>
        <translation>Saving Clip</translation>
    </message>
    <message>
        <source>클립 저장 중: %1</source>
        <translation>Saving clip: %1</translation>
    </message>
    <message>
        <source>멈추는 중...</source>
        <translation>Stopping...</translation>
    </message>
</context>
<context>
    <name>tovra::ClipTools</name>
    <message>
        <source>I 키로 시작을, O 키로 끝을 표시하세요.</source>
        <translation>Mark the start with the I key and the end with the O key.</translation>
    </message>
    <message>
        <source>클립의 끝이 시작보다 뒤에 있어야 합니다.</source>
        <translation>The end of the clip must come after its start.</translation>
    </message>
    <message>
        <source>카드를 읽을 수 없습니다.</source>
        <translation>The card cannot be read.</translation>
    </message>
    <message>
        <source>이 구간에는 녹화가 없습니다.</source>
        <translation>No recording lies in this stretch.</translation>
    </message>
    <message>
        <source>클립 저장...	E</source>
        <translation>Save clip...	E</translation>
    </message>
    <message>
        <source>이 녹화를 클립으로 저장...</source>
        <translation>Save this recording as a clip...</translation>
    </message>
    <message>
        <source>클립 표시 지우기</source>
        <translation>Clear the clip marks</translation>
    </message>
    <message>
        <source>이 시간을 하나의 클립으로 저장...</source>
        <translation>Save this hour as one clip...</translation>
    </message>
    <message>
        <source>이 날을 하나의 클립으로 저장...</source>
        <translation>Save this day as one clip...</translation>
    </message>
</context>
<context>
    <name>tovra::ReviewTools</name>
    <message>
        <source>경로를 GPX 파일로 저장...</source>
        <translation>Save Route as GPX File...</translation>
    </message>
    <message>
        <source>경로를 KML 파일로 저장...</source>
        <translation>Save Route as KML File...</translation>
    </message>
    <message>
        <source>화면 사진 저장	S</source>
        <translation>Save Still Pictures	S</translation>
    </message>
    <message>
        <source>이 날의 경로를 GPX 파일로 저장...</source>
        <translation>Save This Day&apos;s Route as GPX File...</translation>
    </message>
    <message>
        <source>이 날의 경로를 KML 파일로 저장...</source>
        <translation>Save This Day&apos;s Route as KML File...</translation>
    </message>
    <message>
        <source>경로 저장</source>
        <translation>Save Route</translation>
    </message>
    <message>
        <source>저장할 GPS 기록이 없습니다.</source>
        <translation>There is no GPS record to save.</translation>
    </message>
    <message>
        <source>KML 파일 (*.kml)</source>
        <translation>KML files (*.kml)</translation>
    </message>
    <message>
        <source>GPX 파일 (*.gpx)</source>
        <translation>GPX files (*.gpx)</translation>
    </message>
    <message>
        <source>경로 파일을 저장하지 못했습니다.</source>
        <translation>The route file could not be saved.</translation>
    </message>
    <message>
        <source>사진을 저장하지 못했습니다.</source>
        <translation>The pictures could not be saved.</translation>
    </message>
    <message>
        <source>사진 저장: %1</source>
        <translation>Pictures saved: %1</translation>
    </message>
    <message>
        <source>다음 이벤트 표시가 없습니다.</source>
        <translation>There is no further event mark.</translation>
    </message>
    <message>
        <source>이벤트 %1/%2</source>
        <translation>Event %1/%2</translation>
    </message>
    <message>
        <source>재생 속도 %1</source>
        <translation>Playback speed %1</translation>
    </message>
    <message>
        <source>클립 시작</source>
        <translation>Clip start</translation>
    </message>
    <message>
        <source>클립 끝</source>
        <translation>Clip end</translation>
    </message>
    <message>
        <source>경로를 저장했습니다.</source>
        <translation>The route was saved.</translation>
    </message>
    <message>
        <source>흐림 영역을 읽을 수 없어 사진을 저장하지 않았습니다.</source>
        <translation>The blur areas cannot be read, so no picture was saved.</translation>
    </message>
</context>
<context>
    <name>tovra::SelectDriveDlg</name>
    <message>
        <source>드라이브 선택</source>
        <translation>Select Drive</translation>
    </message>
    <message>
        <source>블랙박스 드라이브를 선택하세요.</source>
        <translation>Select the dashcam&apos;s drive.</translation>
    </message>
    <message>
        <source>드라이브 선택 : </source>
        <translation>Drive : </translation>
    </message>
</context>
</TS>
