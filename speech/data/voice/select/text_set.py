#!/usr/bin/env python3
"""Writes the Korean text set that the voice's recording script is chosen from: sentences of the
robot's work, its rooms and its reports, numbers, times and dates, and ordinary sentences of the
home and the day, from templates and word lists. A fixed seed draws 200 of them into a held-out
file of their own, on which coverage is measured and which no selection reads.
    text_set.py POOL.txt HELDOUT.txt
"""
import random
import sys

SEED = 20261219
HELD_OUT = 200
POOL = 6000
HELD_OUT_ORDINARY = 20

places = ["거실", "부엌", "침실", "안방", "현관", "베란다", "서재", "작은방", "큰방", "복도", "창가", "다용도실",
          "아이 방", "욕실 앞", "식탁 밑", "소파 뒤", "침대 아래", "옷장 옆", "책상 밑", "냉장고 앞", "신발장 옆",
          "화분 옆", "계단 앞", "현관문 앞", "세탁기 옆", "피아노 밑", "텔레비전 앞", "벽난로 옆"]
things = ["먼지", "머리카락", "과자 부스러기", "모래", "털", "종이", "양말", "장난감", "전선", "충전기", "수건", "슬리퍼",
          "동전", "볼펜", "고무줄", "휴지", "비닐봉지", "레고 블록", "책", "신문", "컵", "빨대", "열쇠", "리모컨",
          "가방", "우산", "모자", "장갑", "숟가락", "젓가락", "밥풀", "쌀알", "흙", "낙엽", "꽃잎", "깃털"]
robot_actions = ["청소를 시작합니다", "청소를 마쳤습니다", "청소를 잠시 멈춥니다", "청소를 다시 시작합니다",
                 "꼼꼼하게 닦겠습니다", "먼지를 빨아들이고 있습니다", "구석까지 청소하겠습니다",
                 "지도를 만들고 있습니다", "장애물을 피해서 가겠습니다", "천천히 움직이겠습니다",
                 "물걸레로 닦고 있습니다", "흡입력을 높였습니다", "충전대로 돌아갑니다", "위치를 확인하고 있습니다",
                 "바닥을 살펴보고 있습니다", "한 번 더 청소하겠습니다", "문턱을 넘어가겠습니다", "카펫 위를 지나갑니다"]
reports = ["에 {t}이 떨어져 있습니다", "에서 {t}을 발견했습니다", "에 {t}이 많이 쌓였습니다", "에서 {t} 때문에 멈췄습니다",
           "의 {t}을 치워 주세요", "에 {t}이 끼어 있습니다", "까지 가는 길에 {t}이 있습니다"]
people = ["엄마", "아빠", "할머니", "할아버지", "언니", "오빠", "누나", "형", "동생", "아이", "친구", "선생님", "이웃",
          "손님", "아저씨", "아주머니", "의사", "경찰관", "요리사", "학생", "기사님", "사장님", "강아지", "고양이"]
objects = ["사과", "우유", "김치", "빵", "라면", "커피", "녹차", "편지", "선물", "그림", "노래", "숙제", "영화", "신발",
           "자전거", "꽃", "케이크", "떡볶이", "비빔밥", "된장찌개", "불고기", "냉면", "포도", "수박", "딸기", "귤",
           "옷", "안경", "시계", "사진", "지도", "공책", "연필", "창문", "이불", "베개", "화분", "달력", "전화",
           "문자", "소식", "이야기", "음악", "뉴스", "날씨", "약속", "계획", "청소기", "세탁물", "설거지"]
# Past stems; an ending follows.
verbs = ["먹었", "읽었", "찾았", "만들었", "보았", "샀", "받았", "씻었", "닦았", "놓았", "열었", "닫았", "찍었", "그렸",
         "보냈", "기다렸", "좋아했", "준비했", "정리했", "주문했", "빌렸", "골랐", "고쳤", "옮겼", "숨겼", "잃어버렸"]
endings_past = ["습니다", "어요", "다"]
times = ["아침에", "점심에", "저녁에", "밤에", "새벽에", "오늘", "어제", "내일", "주말에", "방학에", "휴일에", "지난주에",
         "다음 달에", "오후에", "오전에", "잠들기 전에", "출근하기 전에", "학교가 끝나고", "비가 올 때", "퇴근한 뒤에"]
weather = ["맑겠습니다", "흐리겠습니다", "비가 오겠습니다", "눈이 내리겠습니다", "바람이 강하게 불겠습니다",
           "안개가 끼겠습니다", "덥겠습니다", "쌀쌀하겠습니다", "구름이 많겠습니다", "소나기가 내리겠습니다",
           "황사가 심하겠습니다", "미세먼지가 나쁘겠습니다", "기온이 크게 떨어지겠습니다", "습도가 높겠습니다"]
regions = ["서울", "부산", "대구", "인천", "광주", "대전", "울산", "제주", "강릉", "춘천", "전주", "포항", "수원",
           "청주", "목포", "여수", "경주", "안동", "속초", "평창"]
adjectives = ["깨끗합니다", "더럽습니다", "넓습니다", "좁습니다", "조용합니다", "시끄럽습니다", "밝습니다", "어둡습니다",
              "따뜻합니다", "시원합니다", "미끄럽습니다", "복잡합니다", "편안합니다", "아름답습니다", "무겁습니다",
              "가볍습니다", "부드럽습니다", "딱딱합니다", "촉촉합니다", "건조합니다", "향긋합니다", "낯섭니다"]
weekdays = ["월요일", "화요일", "수요일", "목요일", "금요일", "토요일", "일요일"]
counters = ["개", "번", "명", "마리", "권", "장", "대", "병", "잔", "그릇", "켤레", "송이", "살", "층", "분", "시간", "미터",
            "킬로그램", "퍼센트", "원"]
connectives = ["그래서", "그런데", "하지만", "그리고", "그러므로", "게다가", "그러니까", "왜냐하면", "그러면", "또한"]
ordinary = [
    "창밖으로 새들이 날아가는 모습이 보입니다.", "할머니께서 손수 만드신 만두가 정말 맛있었습니다.",
    "오랜만에 친구를 만나서 이야기를 나눴습니다.", "지하철이 늦게 와서 회의에 조금 늦었습니다.",
    "도서관에서 빌린 책을 내일까지 돌려줘야 합니다.", "주말마다 가족과 함께 공원을 산책합니다.",
    "냉장고에 남은 채소로 볶음밥을 만들었습니다.", "아이들이 마당에서 눈사람을 만들고 있습니다.",
    "감기에 걸리지 않도록 손을 자주 씻으세요.", "여름휴가 때 바닷가에 가서 수영을 했습니다.",
    "시장에서 싱싱한 생선을 싸게 샀습니다.", "밤하늘에 별이 유난히 반짝입니다.",
    "우리 동네에 새로운 빵집이 문을 열었습니다.", "동생이 피아노 대회에서 상을 받았습니다.",
    "버스 정류장 앞에서 우연히 옛 친구를 만났습니다.", "엘리베이터가 고장 나서 계단으로 올라갔습니다.",
    "택배 상자가 현관 앞에 도착했습니다.", "약국은 오후 여섯 시에 문을 닫습니다.",
    "창문을 열어서 방 안의 공기를 바꿨습니다.", "고양이가 햇볕이 드는 창가에서 낮잠을 잡니다.",
    "저녁 식사로 따뜻한 국수를 먹었습니다.", "내년에는 외국어를 하나 더 배우고 싶습니다.",
    "비행기가 예정보다 삼십 분 일찍 도착했습니다.", "교실 뒤편에 학생들의 그림이 걸려 있습니다.",
    "운동화 끈이 풀려서 다시 묶었습니다.", "은행에 가서 통장을 새로 만들었습니다.",
    "꽃집 앞을 지나가는데 향기가 좋았습니다.", "숲속 오솔길을 따라 천천히 걸었습니다.",
    "뉴스에서 태풍이 온다는 소식을 들었습니다.", "삼촌이 농장에서 키운 감자를 보내 주셨습니다.",
    "박물관에는 옛날 도자기가 많이 전시되어 있습니다.", "강아지가 꼬리를 흔들며 주인을 반겼습니다.",
    "기차표를 미리 예매해 두는 것이 좋겠습니다.", "아침마다 따뜻한 물 한 잔을 마십니다.",
    "회사 근처에 맛있는 칼국수 집이 있습니다.", "퇴근길에 꽃 한 다발을 샀습니다.",
    "놀이터에서 아이들의 웃음소리가 들립니다.", "빨래를 널었더니 금방 말랐습니다.",
    "유리컵을 떨어뜨려서 조각을 조심스럽게 치웠습니다.", "눈이 많이 와서 길이 미끄럽습니다.",
    "텃밭에 상추와 고추를 심었습니다.", "할아버지는 매일 아침 신문을 읽으십니다.",
    "전화벨이 울려서 얼른 받았습니다.", "이번 겨울은 유난히 춥고 길었습니다.",
    "축구 경기에서 우리 팀이 이겼습니다.", "편의점에서 삼각김밥과 우유를 샀습니다.",
    "휴대폰 배터리가 거의 다 떨어졌습니다.", "엄마가 부엌에서 된장국을 끓이고 계십니다.",
    "손님이 오시기 전에 집 안을 정리했습니다.", "오늘은 일찍 자고 내일 일찍 일어나겠습니다.",
]


def particle(word, with_final, without_final):
    last = word[-1]
    code = ord(last) - 0xAC00
    has_final = 0 <= code < 11172 and code % 28 != 0
    return word + (with_final if has_final else without_final)


def fill_report(place, thing, template):
    before, after = template.split("{t}")
    pairs = {"이": ("이", "가"), "을": ("을", "를"), "은": ("은", "는")}
    if after[:1] in pairs:
        thing = particle(thing, *pairs[after[:1]])
        after = after[1:]
    return place + before + thing + after


def sentence(rng):
    kind = rng.randrange(11)
    if kind == 0:
        return rng.choice(places) + " " + rng.choice(robot_actions) + "."
    if kind == 1:
        return fill_report(rng.choice(places), rng.choice(things), rng.choice(reports)) + "."
    if kind == 2:
        who = particle(rng.choice(people), "이", "가")
        what = particle(rng.choice(objects), "을", "를")
        return rng.choice(times) + " " + who + " " + what + " " + rng.choice(verbs) + rng.choice(endings_past) + "."
    if kind == 3:
        return particle(rng.choice(regions), "은", "는") + " " + rng.choice(times) + " " + rng.choice(weather) + "."
    if kind == 4:
        return particle(rng.choice(places), "은", "는") + " " + rng.choice(["지금", "언제나", "오늘따라", "생각보다",
                                                                       "아직도", "무척"]) + " " + rng.choice(adjectives) + "."
    if kind == 5:
        n = rng.choice([rng.randrange(1, 13), rng.randrange(1, 100), rng.randrange(100, 10000)])
        what = rng.choice(objects + things)
        return "{} {} {}{}".format(particle(rng.choice(people), "이", "가"), particle(what, "을", "를"),
                                   n, rng.choice(counters)) + " " + rng.choice(["샀습니다.", "가져왔습니다.", "찾았습니다.",
                                                                             "준비했습니다.", "주문했습니다."])
    if kind == 6:
        return "배터리가 {} 퍼센트 남았습니다.".format(rng.randrange(0, 101))
    if kind == 7:
        return "{}월 {}일 {}시 {}분에 {} 청소를 예약했습니다.".format(rng.randrange(1, 13), rng.randrange(1, 32),
                                                             rng.randrange(1, 13), rng.randrange(0, 60),
                                                             rng.choice(places))
    if kind == 8:
        return "오늘은 {}년 {}월 {}일 {}입니다.".format(rng.randrange(2020, 2036), rng.randrange(1, 13),
                                                rng.randrange(1, 32), rng.choice(weekdays))
    if kind == 9:
        return "청소한 면적은 {} 제곱미터이고 {}분 걸렸습니다.".format(rng.randrange(5, 200), rng.randrange(3, 180))
    a, b = rng.sample(ordinary[HELD_OUT_ORDINARY:], 2)
    return a + " " + rng.choice(connectives) + " " + b


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: text_set.py POOL.txt HELDOUT.txt")
    rng = random.Random(SEED)
    texts = []
    seen = set()
    while len(texts) < POOL + HELD_OUT:
        s = sentence(rng)
        if s not in seen:
            seen.add(s)
            texts.append(s)
    rng.shuffle(texts)
    # The first ordinary sentences are held out whole: no pool sentence contains them.
    held = ordinary[:HELD_OUT_ORDINARY] + texts[:HELD_OUT - HELD_OUT_ORDINARY]
    pool = texts[HELD_OUT - HELD_OUT_ORDINARY:] + ordinary[HELD_OUT_ORDINARY:]
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        out.write("\n".join(held) + "\n")
    with open(sys.argv[1], "w", encoding="utf-8") as out:
        out.write("\n".join(pool) + "\n")


if __name__ == "__main__":
    main()
