# Writes the longer recording script of the benchmark voice: the voice's first script lines, then
# every place of the robot's rooms with every report the robot gives about a place, each followed
# by one of its most frequent prompts in turn, so that the common diphones of its prompts are
# recorded 64 times and more.
#   cmake -DBASE=select/script_base.txt -DOUT=bench_script.txt -P bench_script.cmake
set(places 거실 부엌 침실 안방 현관 베란다 서재 작은방 큰방 복도 창가 다용도실 "소파 옆" "침대 밑"
    "식탁 아래" "신발장 앞")
set(reports "청소를 시작합니다." "청소를 마쳤습니다." "청소를 다시 시작합니다." "청소를 잠시 멈춥니다."
    "청소를 예약했습니다." "에 먼지가 많습니다." "에서 충전대를 찾고 있습니다." "에서 바퀴가 걸렸습니다."
    "바닥이 깨끗해졌습니다." "지도를 저장했습니다." "구역을 꼼꼼하게 청소하겠습니다." "에 장애물이 있습니다."
    "문이 닫혀 있습니다." "에서 계단을 발견했습니다." "까지 이동하고 있습니다." "에 물건이 떨어져 있습니다.")

set(prompts "청소를 마쳤습니다." "충전대로 돌아갑니다." "배터리가 부족합니다." "충전해 주세요.")

file(READ ${BASE} text)
set(turn 0)
foreach(place IN LISTS places)
    foreach(report IN LISTS reports)
        math(EXPR turn "(${turn} + 1) % 4")
        list(GET prompts ${turn} prompt)
        # A particle joins its place; a sentence follows it after a blank.
        if(report MATCHES "^(에|까지)")
            string(APPEND text "${place}${report} ${prompt}\n")
        else()
            string(APPEND text "${place} ${report} ${prompt}\n")
        endif()
    endforeach()
endforeach()
file(WRITE ${OUT}.tmp "${text}")
file(RENAME ${OUT}.tmp ${OUT})
